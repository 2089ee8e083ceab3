#pragma once
// Lines kept one after another in one buffer, each followed by CR LF: the form a roster file
// has, so that a roster of a million lines costs little more than its file, saves by writing
// the buffer as it is, and grows by a million lines without a million strings.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvek {

class LineBuffer {
public:
    LineBuffer() = default;
    // Takes `text` (lines each followed by CR LF) and where each line begins, then its end.
    LineBuffer(std::string text, std::vector<std::uint64_t> starts);

    std::size_t Count() const { return starts_.size() - 1; }
    std::string_view Line(std::size_t index) const;
    // Every line followed by CR LF.
    const std::string& Text() const { return text_; }

    void Append(std::string_view line);
    // Makes room for `count` more lines of `bytes` bytes together.
    void Reserve(std::size_t count, std::size_t bytes);
    // Removes a line; the lines after it move up by one.
    void Remove(std::size_t index);
    // Removes many lines in one pass; the indices ascend.
    void RemoveAll(std::span<const std::size_t> indices);
    // Puts in many lines in one pass: `lines[k]` becomes line `indices[k]` of the result, as
    // one insert after another in ascending order would; the indices ascend strictly.
    void InsertAll(std::span<const std::size_t> indices, std::span<const std::string_view> lines);
    void Replace(std::size_t index, std::string_view line);
    // Replaces many lines in one pass: `lines[k]` becomes the text of line `indices[k]`; the
    // indices ascend.
    void ReplaceAll(std::span<const std::size_t> indices, std::span<const std::string_view> lines);

private:
    std::string text_;
    std::vector<std::uint64_t> starts_{0};  // where each line begins, then the end
};

}  // namespace tolvek
