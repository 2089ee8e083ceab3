// FillTemplate against a reference: the seventeen placeholders are replaced in their fixed
// order, each by one left-to-right pass over the text the previous one produced, which never
// searches again inside what that pass itself put in and never matches on the second byte of
// a double-byte character.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calc/report.h"
#include "common/integer.h"
#include "fuzz/check.h"

namespace {

constexpr std::array<std::string_view, 17> kPlaceholders = {
    "[name]", "[type]", "[bat]", "[run]", "[def]", "[m0]", "[p0]", "[r0]", "[d0]",
    "[m1]",   "[p1]",   "[r1]",  "[d1]",  "[m2]",  "[p2]", "[r2]", "[d2]"};

bool IsLead(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// One pass, character by character: a match is tried only where a character starts.
std::string ReferenceReplaceAll(std::string_view text, std::string_view pattern,
                                std::string_view replacement) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.substr(i, pattern.size()) == pattern) {
            out += replacement;
            i += pattern.size();
            continue;
        }
        const std::size_t width = IsLead(text[i]) && i + 1 < text.size() ? 2 : 1;
        out += text.substr(i, width);
        i += width;
    }
    return out;
}

// The values in placeholder order, as FillTemplate must insert them.
std::array<std::string, 17> ValuesInOrder(const tolvek::ReportValues& v) {
    const auto d = [](std::int32_t n) { return tolvek::DecimalText(n); };
    return {v.name,
            v.typeName,
            v.counts.batting,
            v.counts.running,
            v.counts.fielding,
            v.current.meet,
            v.current.power,
            v.current.run,
            v.current.defense,
            d(v.gains.meet),
            d(v.gains.power),
            d(v.gains.run),
            d(v.gains.defense),
            d(v.next.meet),
            d(v.next.power),
            d(v.next.run),
            d(v.next.defense)};
}

// Text made of placeholders and short runs of bytes, so that placeholders, brackets and
// double-byte characters meet one another often. With `plain`, the runs are ASCII without
// brackets and the text holds placeholders only whole.
std::string Pieces(FuzzedDataProvider& input, std::size_t count, bool plain) {
    std::string text;
    for (std::size_t i = 0; i < count && input.remaining_bytes() > 0; ++i) {
        if (input.ConsumeBool()) {
            text += kPlaceholders[input.ConsumeIntegralInRange<std::size_t>(0, 16)];
            continue;
        }
        for (char c : input.ConsumeRandomLengthString(6)) {
            if (plain) {
                c = static_cast<char>(static_cast<unsigned char>(c) % 0x60 + 0x20);
                if (c == '[' || c == ']')
                    c = '.';
            }
            text += c;
        }
    }
    return text;
}

tolvek::ReportValues MakeValues(FuzzedDataProvider& input, bool plain) {
    tolvek::ReportValues v;
    // Plain values hold no placeholder at all; the others often hold later ones.
    const std::size_t pieces = plain ? 0 : 3;
    for (std::string* text :
         {&v.name, &v.typeName, &v.counts.batting, &v.counts.running, &v.counts.fielding,
          &v.current.meet, &v.current.power, &v.current.run, &v.current.defense}) {
        *text = Pieces(input, pieces, plain);
        if (plain) {
            for (char c : input.ConsumeRandomLengthString(6)) {
                const char p = static_cast<char>(static_cast<unsigned char>(c) % 0x60 + 0x20);
                *text += (p == '[' || p == ']') ? '.' : p;
            }
        }
    }
    for (tolvek::Abilities* a : {&v.gains, &v.next}) {
        a->meet = input.ConsumeIntegral<std::int32_t>();
        a->power = input.ConsumeIntegral<std::int32_t>();
        a->run = input.ConsumeIntegral<std::int32_t>();
        a->defense = input.ConsumeIntegral<std::int32_t>();
    }
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool plain = input.ConsumeBool();
    const tolvek::ReportValues values = MakeValues(input, plain);
    const std::array<std::string, 17> inOrder = ValuesInOrder(values);

    if (!plain) {
        const std::string templ = Pieces(input, 24, false);
        std::string expected = templ;
        for (std::size_t k = 0; k < kPlaceholders.size(); ++k) {
            expected = ReferenceReplaceAll(expected, kPlaceholders[k], inOrder[k]);
        }
        TOLVEK_FUZZ_CHECK(tolvek::FillTemplate(templ, values) == expected);
        return 0;
    }

    // Whole placeholders among bracket-free ASCII, and values without brackets: every
    // placeholder is filled exactly once, each where it stood, and no bracket is left.
    std::string templ;
    std::string expected;
    while (input.remaining_bytes() > 0) {
        if (input.ConsumeBool()) {
            const std::size_t k = input.ConsumeIntegralInRange<std::size_t>(0, 16);
            templ += kPlaceholders[k];
            expected += inOrder[k];
        } else {
            const std::string run = Pieces(input, 1, true);
            if (run.find('[') != std::string::npos)
                continue;  // a placeholder came out
            templ += run;
            expected += run;
        }
    }
    const std::string filled = tolvek::FillTemplate(templ, values);
    TOLVEK_FUZZ_CHECK(filled == expected);
    TOLVEK_FUZZ_CHECK(filled.find_first_of("[]") == std::string::npos);
    return 0;
}
