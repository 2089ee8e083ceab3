#pragma once
// An ordered list of text lines, loaded from and saved to a plain byte file.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_io.h"

namespace tolvek {

class TStringList {
public:
    void Clear() {
        lines_.clear();
        unread_.clear();
    }
    void Add(std::string line) { lines_.push_back(std::move(line)); }
    std::size_t Count() const { return lines_.size(); }
    bool Empty() const { return lines_.empty(); }
    const std::string& operator[](std::size_t index) const { return lines_[index]; }
    const std::vector<std::string>& Lines() const { return lines_; }

    // Every line followed by CR LF, the last one too; an empty list gives an empty text.
    std::string Text() const;

    // Replaces the content with the lines of `text`. A line ends at CR LF, at a lone LF or at a
    // lone CR (so LF CR is two line ends); a line end at the very end adds no empty line; empty
    // lines inside are kept; a NUL byte ends the text. Bytes are taken as they are. Whatever a
    // load kept after a NUL byte is dropped.
    void SetText(std::string_view text);

    // Throws FileError when the file cannot be read; the list is then left unchanged. The text
    // ends at a NUL byte; the bytes from there on are kept for SaveToFile.
    void LoadFromFile(const std::string& path, FileStamp* stamp = nullptr);
    // Writes Text() over the file, atomically, followed by the bytes the load could not read
    // past (a file holding a NUL byte is never written back with less than it held). Throws
    // FileError on failure.
    void SaveToFile(const std::string& path) const;

    // True when the loaded file held a NUL byte: the list ends there.
    bool HasUnreadRest() const { return !unread_.empty(); }

private:
    std::vector<std::string> lines_;
    std::string unread_;  // the loaded file from its first NUL byte on
};

}  // namespace tolvek
