#include "store/line_buffer.h"

#include <algorithm>

namespace tolvek {

LineBuffer::LineBuffer(std::string text, std::vector<std::uint64_t> starts)
    : text_(std::move(text)), starts_(std::move(starts)) {}

std::string_view LineBuffer::Line(std::size_t index) const {
    const std::size_t begin = starts_[index];
    return std::string_view(text_).substr(begin, starts_[index + 1] - begin - 2);
}

void LineBuffer::Append(std::string_view line) {
    text_.append(line).append("\r\n");
    starts_.push_back(text_.size());
}

void LineBuffer::Reserve(std::size_t count, std::size_t bytes) {
    text_.reserve(text_.size() + bytes + 2 * count);
    starts_.reserve(starts_.size() + count);
}

void LineBuffer::Remove(std::size_t index) {
    RemoveAll(std::span(&index, 1));
}

void LineBuffer::RemoveAll(std::span<const std::size_t> indices) {
    if (indices.empty()) {
        return;
    }
    // The kept lines move down over the removed ones, run by run; each start is rewritten only
    // after it, and every start after it, was read.
    std::uint64_t write = starts_[indices.front()];
    std::size_t line = indices.front();  // the next start to write
    for (std::size_t k = 0; k < indices.size(); ++k) {
        const std::size_t keptFrom = indices[k] + 1;
        const std::size_t keptTo = k + 1 < indices.size() ? indices[k + 1] : Count();
        const std::uint64_t from = starts_[keptFrom];
        const std::uint64_t to = starts_[keptTo];
        const std::uint64_t shift = from - write;
        for (std::size_t kept = keptFrom; kept < keptTo; ++kept) {
            starts_[line++] = starts_[kept] - shift;
        }
        std::copy(text_.begin() + static_cast<std::ptrdiff_t>(from),
                  text_.begin() + static_cast<std::ptrdiff_t>(to),
                  text_.begin() + static_cast<std::ptrdiff_t>(write));
        write += to - from;
    }
    starts_[line] = write;
    starts_.resize(line + 1);
    text_.resize(write);
}

void LineBuffer::InsertAll(std::span<const std::size_t> indices,
                           std::span<const std::string_view> lines) {
    if (indices.empty()) {
        return;
    }
    std::size_t bytes = text_.size();
    for (const std::string_view line : lines) {
        bytes += line.size() + 2;
    }
    // Built anew in one pass, as ReplaceAll does: one insert at a time would move the rest of
    // a large roster for each line an undone delete of many rows puts back.
    std::string text;
    text.reserve(bytes);
    std::vector<std::uint64_t> starts;
    starts.reserve(starts_.size() + indices.size());
    std::size_t old = 0;  // the next old line
    for (std::size_t k = 0; k <= indices.size(); ++k) {
        // The old lines up to the next new one, in one piece.
        const std::size_t upTo = k < indices.size() ? indices[k] - k : Count();
        const std::uint64_t from = starts_[old];
        const std::uint64_t shift = text.size() - from;  // wraps for a shrunken text, harmlessly
        for (; old < upTo; ++old) {
            starts.push_back(starts_[old] + shift);
        }
        text.append(text_, from, starts_[old] - from);
        if (k < indices.size()) {
            starts.push_back(text.size());
            text.append(lines[k]).append("\r\n");
        }
    }
    starts.push_back(text.size());
    text_ = std::move(text);
    starts_ = std::move(starts);
}

void LineBuffer::Replace(std::size_t index, std::string_view line) {
    const std::uint64_t begin = starts_[index];
    const std::uint64_t oldSize = starts_[index + 1] - begin - 2;
    text_.replace(begin, oldSize, line);
    // Unsigned arithmetic wraps, so a shorter line shifts the later starts back.
    const std::uint64_t shift = line.size() - oldSize;
    for (std::size_t i = index + 1; i < starts_.size(); ++i) {
        starts_[i] += shift;
    }
}

void LineBuffer::ReplaceAll(std::span<const std::size_t> indices,
                            std::span<const std::string_view> lines) {
    if (indices.empty()) {
        return;
    }
    std::size_t size = text_.size();
    for (std::size_t k = 0; k < indices.size(); ++k) {
        size = size + lines[k].size() - Line(indices[k]).size();
    }
    // The new text is written in one pass; each start is rewritten once its old value, and the
    // old value of the start after it, have been read.
    std::string text;
    text.reserve(size);
    std::size_t next = 0;  // the next replacement
    for (std::size_t i = 0; i < Count();) {
        if (next < indices.size() && indices[next] == i) {
            starts_[i] = text.size();
            text.append(lines[next]).append("\r\n");
            ++next;
            ++i;
            continue;
        }
        // The unchanged lines up to the next replacement, in one piece.
        const std::size_t end = next < indices.size() ? indices[next] : Count();
        const std::uint64_t from = starts_[i];
        // Unsigned arithmetic wraps, so a shrunken text shifts the starts back.
        const std::uint64_t shift = text.size() - from;
        text.append(text_, from, starts_[end] - from);
        for (std::size_t j = i; j < end; ++j) {
            starts_[j] += shift;
        }
        i = end;
    }
    starts_.back() = text.size();
    text_ = std::move(text);
}

}  // namespace tolvek
