// The conversion between the files' CP932 bytes and Unicode (as UTF-8), with the same results
// on every system: this table runs against the C library's converter and, in the Windows
// build, against the Windows code page functions.

#include "common/cp932.h"
#include "support/cases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace tolvek {
namespace {

// Fingerprints of the whole conversion tables (see EncodingIsTheSameOnEverySystem).
constexpr std::uint64_t kEncodingFingerprint = 0x6535EE564139F825u;
constexpr std::uint64_t kDecodingFingerprint = 0xF23DA189F24D65BAu;

struct Case : test_support::NamedCase<Case> {
    std::string bytes;
    std::string utf8;
};

TEST(Cp932Test, IsAvailable) {
    EXPECT_TRUE(Cp932ConversionAvailable());
}

// Pairs that convert both ways unchanged.
class Cp932BothWaysTest : public ::testing::TestWithParam<Case> {};

TEST_P(Cp932BothWaysTest, ConvertsBothWays) {
    EXPECT_EQ(Cp932ToUtf8(GetParam().bytes), GetParam().utf8);
    EXPECT_EQ(Utf8ToCp932(GetParam().utf8), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cp932BothWaysTest,
    ::testing::Values(
        Case{"Empty", "", ""}, Case{"Ascii", "Abc=1 2\r\n~\\", "Abc=1 2\r\n~\\"},
        Case{"Kana", "\x83\x5E\x83\x43\x83\x76", "タイプ"},
        Case{"KanjiAndIdeographicSpace", "\x91\xC5\x81\x40\x91\x96", "打\u3000走"},
        Case{"HalfWidthKatakana", "\xB1\xCA\xDE", "ｱﾊﾞ"},
        // The second byte of ソ is "\", of ゾ is "]": they stay inside their characters.
        Case{"SecondByteAscii", "\x83\x5C\x83\x5D", "ソゾ"},
        // Code page 932's own extensions: NEC special characters and IBM extensions.
        Case{"WindowsExtensions", "\x87\x40\x87\x82\xFA\x40", "①№ⅰ"},
        Case{"WaveDashMinusParallelNot", "\x81\x60\x81\x7C\x81\x61\x81\xCA", "～－∥￢"},
        Case{"FullWidthYenAndBackslash", "\x81\x8F\x81\x5F", "￥＼"},
        Case{"HighKanji", "\xE9\x40\xEA\xA4", "顱熙"},
        Case{"NulIsAnOrdinaryByte", std::string("a\0b", 3), std::string("a\0b", 3)}),
    test_support::RowName());

// Bytes that are not CP932 text: each byte that cannot start a character becomes U+FFFD and
// the next byte is read afresh.
class Cp932InvalidBytesTest : public ::testing::TestWithParam<Case> {};

TEST_P(Cp932InvalidBytesTest, BecomeReplacementCharacters) {
    EXPECT_EQ(Cp932ToUtf8(GetParam().bytes), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Cases, Cp932InvalidBytesTest,
                         ::testing::Values(Case{"LeadByteAtTheEnd", "ab\x83", "ab\uFFFD"},
                                           Case{"LeadByteBeforeControl",
                                                "\x83\x0A"
                                                "c",
                                                "\uFFFD\nc"},
                                           Case{"UnassignedSingleBytes",
                                                "\x80"
                                                "a\xA0"
                                                "b\xFD\xFE\xFF",
                                                "\uFFFDa\uFFFDb\uFFFD\uFFFD\uFFFD"},
                                           Case{"InvalidThenKana", "\xFD\x83\x5E", "\uFFFDタ"}),
                         test_support::RowName());

// Characters that CP932 cannot hold: each becomes one "?", look-alikes included.
class Cp932UnmappableTest : public ::testing::TestWithParam<Case> {};

TEST_P(Cp932UnmappableTest, BecomeOneQuestionMarkEach) {
    EXPECT_EQ(Utf8ToCp932(GetParam().utf8), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, Cp932UnmappableTest,
                         ::testing::Values(Case{"Accented", "caf?", "café"},
                                           // Look-alikes of ―, "\" and "~" that the C library
                                           // would store as those.
                                           Case{"EmDash", "a?b", "a—b"}, Case{"YenSign", "?", "¥"},
                                           Case{"Overline", "?", "‾"},
                                           Case{"Hangul", "?\x83\x5E", "한タ"},
                                           Case{"OutsideTheBasicPlane", "a?b", "a\U0001F600b"},
                                           Case{"ReplacementCharacter", "?", "\uFFFD"},
                                           Case{"C1Control", "?", "\u0080"},
                                           Case{"PrivateUse", "?", "\uF8F0"}),
                         test_support::RowName());

// Exact bytes or nothing: a "?" the text holds is kept, a character CP932 cannot hold refuses
// the whole text, even beside a "?" of the text's own.
struct ExactCase : test_support::NamedCase<ExactCase> {
    std::string utf8;
    std::optional<std::string> bytes;
};

class Cp932ExactTest : public ::testing::TestWithParam<ExactCase> {};

TEST_P(Cp932ExactTest, GivesTheBytesOnlyWhenEveryCharacterIsHeld) {
    EXPECT_EQ(Utf8ToExactCp932(GetParam().utf8), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cp932ExactTest,
    ::testing::Values(ExactCase{"Ascii", "a?b", "a?b"}, ExactCase{"Kana", "タ?", "\x83\x5E?"},
                      ExactCase{"Empty", "", ""}, ExactCase{"Accented", "café", std::nullopt},
                      ExactCase{"UnheldBesideAQuestionMark", "?한", std::nullopt},
                      ExactCase{"OutsideTheBasicPlane", "\U0001F600", std::nullopt}),
    test_support::RowName());

// Japanese variants: typed on many systems, stored as the character of the same look and
// meaning that CP932 holds, which is what the bytes read back as.
struct VariantCase : test_support::NamedCase<VariantCase> {
    std::string typed;
    std::string bytes;
    std::string held;
};

class Cp932VariantTest : public ::testing::TestWithParam<VariantCase> {};

TEST_P(Cp932VariantTest, IsStoredAsTheCharacterCp932Holds) {
    const VariantCase& row = GetParam();
    EXPECT_EQ(Utf8ToCp932("a" + row.typed + "b"), "a" + row.bytes + "b");
    EXPECT_EQ(Cp932ToUtf8(row.bytes), row.held);
    EXPECT_EQ(Utf8ToCp932(row.held), row.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, Cp932VariantTest,
                         ::testing::Values(VariantCase{"WaveDash", "〜", "\x81\x60", "～"},
                                           VariantCase{"MinusSign", "−", "\x81\x7C", "－"},
                                           VariantCase{"DoubleVerticalLine", "‖", "\x81\x61", "∥"},
                                           VariantCase{"CentSign", "¢", "\x81\x91", "￠"},
                                           VariantCase{"PoundSign", "£", "\x81\x92", "￡"},
                                           VariantCase{"NotSign", "¬", "\x81\xCA", "￢"}),
                         test_support::RowName());

std::string Utf8Of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Every character of the basic plane is stored as "?" or as bytes that read back as it (or as
// the character CP932 holds for it): no look-alike slips through on any system.
TEST(Cp932Test, EveryCharacterIsStoredAsItselfOrRefused) {
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (IsSurrogate(c)) {
            continue;
        }
        const std::string bytes = Utf8ToCp932(Utf8Of(c));
        if (bytes != "?") {
            ASSERT_EQ(Cp932ToUtf8(bytes), Utf8Of(Cp932Form(c)))
                << "U+" << std::hex << static_cast<std::uint32_t>(c);
        }
    }
}

// The same text gives the same bytes on every system and the same bytes read as the same text:
// both whole tables, folded into one number each, are checked against the values that the
// C library's converter and Windows' code page 932 both give.
std::uint64_t Fold(std::uint64_t hash, std::string_view bytes) {
    for (const char b : bytes) {
        hash = (hash ^ static_cast<unsigned char>(b)) * 0x100000001B3u;  // FNV-1a
    }
    return (hash ^ 0xFFu) * 0x100000001B3u;  // a separator: "ab" + "c" is not "a" + "bc"
}

constexpr std::uint64_t kFnvOffset = 0xCBF29CE484222325u;

TEST(Cp932Test, EncodingIsTheSameOnEverySystem) {
    std::uint64_t hash = kFnvOffset;
    int stored = 0;
    for (char32_t c = 0x80; c < 0x10000; ++c) {
        if (IsSurrogate(c)) {
            continue;
        }
        const std::string bytes = Utf8ToCp932(Utf8Of(c));
        stored += bytes != "?";
        hash = Fold(hash, bytes);
    }
    EXPECT_EQ(stored, 9275) << "characters besides ASCII that are stored";
    EXPECT_EQ(hash, kEncodingFingerprint);
}

TEST(Cp932Test, DecodingIsTheSameOnEverySystem) {
    std::uint64_t hash = kFnvOffset;
    for (int first = 0x80; first < 0x100; ++first) {
        hash = Fold(hash, Cp932ToUtf8(std::string(1, static_cast<char>(first))));
        for (int second = 0; second < 0x100; ++second) {
            const char pair[] = {static_cast<char>(first), static_cast<char>(second)};
            hash = Fold(hash, Cp932ToUtf8(std::string_view(pair, 2)));
        }
    }
    EXPECT_EQ(hash, kDecodingFingerprint);
}

TEST(Cp932Test, LongTextConvertsWhole) {
    // Longer than a converter's working buffer, so that it is refilled many times.
    std::string bytes;
    std::string utf8;
    for (int i = 0; i < 5000; ++i) {
        bytes +=
            "\x83\x5E"
            "a";
        utf8 += "タa";
    }
    EXPECT_EQ(Cp932ToUtf8(bytes), utf8);
    EXPECT_EQ(Utf8ToCp932(utf8), bytes);
}

}  // namespace
}  // namespace tolvek
