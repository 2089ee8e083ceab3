// TStringList text round trips: the lines SetText finds, the text Text() gives back, and the
// NUL byte that ends a text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/string_list.h"
#include "fuzz/check.h"

namespace {

// A line break is CR LF, LF or CR, read one byte at a time; a break at the very end makes no
// extra line and NUL stops everything.
std::vector<std::string> ReferenceLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;  // a line has begun and not yet ended
    for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
            open = true;
        }
    }
    if (open)
        lines.push_back(line);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    tolvek::TStringList list;
    list.SetText(input);
    TOLVEK_FUZZ_CHECK(list.Lines() == ReferenceLines(input));

    const std::string text = list.Text();
    // Every line is followed by CR LF and no CR or LF stands alone.
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            TOLVEK_FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == '\n');
            ++breaks;
        } else if (text[i] == '\n') {
            TOLVEK_FUZZ_CHECK(i > 0 && text[i - 1] == '\r');
        }
    }
    TOLVEK_FUZZ_CHECK(breaks == list.Count());
    TOLVEK_FUZZ_CHECK(text.empty() || text.ends_with("\r\n"));

    tolvek::TStringList again;
    again.SetText(text);
    TOLVEK_FUZZ_CHECK(again.Lines() == list.Lines());
    TOLVEK_FUZZ_CHECK(again.Text() == text);

    // Whatever follows a NUL is not part of the text.
    if (const std::size_t nul = input.find('\0'); nul != std::string_view::npos) {
        tolvek::TStringList cut;
        cut.SetText(input.substr(0, nul));
        TOLVEK_FUZZ_CHECK(cut.Lines() == list.Lines());
    }
    return 0;
}
