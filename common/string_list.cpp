#include "common/string_list.h"

#include "common/file_io.h"

namespace tolvek {

std::string TStringList::Text() const {
    std::size_t size = 0;
    for (const std::string& line : lines_) {
        size += line.size() + 2;
    }
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines_) {
        text.append(line);
        text.append("\r\n");
    }
    return text;
}

void TStringList::SetText(std::string_view text) {
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        text = text.substr(0, nul);
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') {
            ++end;
        }
        lines.emplace_back(text.substr(start, end - start));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n') {
            start = end + 2;
        } else {
            start = end + 1;
        }
    }
    lines_ = std::move(lines);
    unread_.clear();
}

void TStringList::LoadFromFile(const std::string& path, FileStamp* stamp) {
    const std::string bytes = ReadFileBytes(path, stamp);
    SetText(bytes);
    if (const std::size_t nul = bytes.find('\0'); nul != std::string::npos) {
        unread_ = bytes.substr(nul);
    }
}

void TStringList::SaveToFile(const std::string& path) const {
    const std::string text = Text();
    const std::string_view pieces[] = {text, unread_};
    ReplaceFileBytes(path, pieces);
}

}  // namespace tolvek
