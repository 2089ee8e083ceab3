// The conversion between the files' CP932 bytes and Unicode (as UTF-8), with the same results
// on every system: this table runs against the C library's converter and, in the Windows
// build, against the Windows code page functions.

#include "common/cp932.h"
#include "support/cases.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tolvek {
namespace {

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
                                           Case{"Hangul", "?\x83\x5E", "한タ"},
                                           Case{"OutsideTheBasicPlane", "a?b", "a\U0001F600b"},
                                           Case{"ReplacementCharacter", "?", "\uFFFD"},
                                           Case{"C1Control", "?", "\u0080"},
                                           Case{"PrivateUse", "?", "\uF8F0"}),
                         test_support::RowName());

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
