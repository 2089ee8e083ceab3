#pragma once
// How the bytes of a data file split into lines: the one rule for text lists, the roster and
// the settings file. A line ends at CR LF, at a lone LF or at a lone CR (so LF CR is two line
// ends); a line end at the very end adds no empty line; empty lines inside count.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace tolvek {

// A text list's text ends at its first NUL byte; what follows it is not read as lines.
struct TextBeforeNul {
    std::string_view text;  // everything before the first NUL byte
    std::string_view rest;  // the NUL byte and everything after it; empty without one
};

constexpr TextBeforeNul CutAtNul(std::string_view bytes) {
    const std::size_t nul = bytes.find('\0');
    if (nul == std::string_view::npos) {
        return {bytes, {}};
    }
    return {bytes.substr(0, nul), bytes.substr(nul)};
}

// Calls `line(begin, end, lineEndSize)` for every line of `text` in order: the line's bytes
// are [begin, end), followed by a line end of lineEndSize bytes (0, 1 or 2; 0 only for a last
// line without one). Returns true when every line ends with CR LF, the last one too.
template <class LineFn>
bool ForEachLine(std::string_view text, LineFn&& line) {
    // The next CR and the next LF are each searched for with the library's fast byte search, at
    // most once over any stretch of the text.
    const std::size_t size = text.size();
    const auto next = [text, size](char byte, std::size_t from) {
        return std::min(text.find(byte, from), size);
    };
    bool crlf = true;
    std::size_t cr = next('\r', 0);
    std::size_t lf = next('\n', 0);
    std::size_t start = 0;
    while (start < size) {
        if (cr < start) {
            cr = next('\r', start);
        }
        if (lf < start) {
            lf = next('\n', start);
        }
        const std::size_t end = std::min(cr, lf);
        std::size_t endSize = end < size ? 1 : 0;
        if (end == cr && lf == end + 1 && lf < size) {
            endSize = 2;
        } else {
            crlf = false;
        }
        line(start, end, endSize);
        start = end + std::max<std::size_t>(endSize, 1);
    }
    return crlf;
}

}  // namespace tolvek
