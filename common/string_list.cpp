/*
 * Converts between file bytes and lines: loading splits what precedes the first NUL and keeps the
 * remainder, which saving puts back behind the lines, each now ended by CR LF.
 */
#include "common/string_list.h"

#include "common/file_io.h"
#include "common/text_lines.h"

namespace tolvek {

std::string TStringList::Text() const {
    std::size_t size = 0;
    for (const std::string& line : lines_) {
        // Two more for CR LF: the lines "ab" and "" need 4 + 2 = 6 bytes.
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
    const std::string_view readable = CutAtNul(text).text;
    std::vector<std::string> lines;
    ForEachLine(readable, [&](std::size_t begin, std::size_t end, std::size_t) {
        lines.emplace_back(readable.substr(begin, end - begin));
    });
    // Replaced only after the split, so `text` may view this list's own strings.
    lines_ = std::move(lines);
    unread_.clear();
}

void TStringList::LoadFromFile(const std::string& path, FileStamp* stamp) {
    const std::string bytes = ReadFileBytes(path, stamp);
    SetText(bytes);
    // Must follow SetText, which clears unread_.
    unread_ = CutAtNul(bytes).rest;
}

void TStringList::SaveToFile(const std::string& path) const {
    const std::string text = Text();
    // These are views, so `text` has to outlive the write.
    const std::string_view pieces[] = {text, unread_};
    ReplaceFileBytes(path, pieces);
}

}  // namespace tolvek
