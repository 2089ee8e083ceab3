// The conversion between the files' CP932 bytes and the widgets' Unicode.

#include <gtest/gtest.h>

#include <QString>
#include <ostream>
#include <string>

#include "app/cp932.h"
#include "support/cases.h"

namespace tolvek {
namespace {

struct Case : test_support::NamedCase<Case> {
    std::string bytes;
    QString text;
};

// Pairs that convert both ways unchanged.
class Cp932RoundTripTest : public ::testing::TestWithParam<Case> {};

TEST_P(Cp932RoundTripTest, ConvertsBothWays) {
    EXPECT_EQ(FromCp932(GetParam().bytes), GetParam().text);
    EXPECT_EQ(ToCp932(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cp932RoundTripTest,
    ::testing::Values(
        Case{"Empty", "", QString()}, Case{"Ascii", "Abc=1 2\r\n", QStringLiteral("Abc=1 2\r\n")},
        Case{"Kana", "\x83\x5E\x83\x43\x83\x76", QStringLiteral("タイプ")},
        Case{"Kanji", "\x91\xC5\x81\x40\x91\x96", QStringLiteral("打\u3000走")},
        Case{"HalfWidthKatakana", "\xB1\xCA\xDE", QStringLiteral("ｱﾊﾞ")},
        // The second byte of ソ is "\", of ゾ is "]": they stay inside their characters.
        Case{"SecondByteAscii", "\x83\x5C\x83\x5D", QStringLiteral("ソゾ")},
        // Code page 932's own extensions: NEC special characters and IBM extensions.
        Case{"WindowsExtensions", "\x87\x40\x87\x82\xFA\x40", QStringLiteral("①№ⅰ")},
        Case{"WaveDashAndMinus", "\x81\x60\x81\x7C", QStringLiteral("～－")},
        Case{"NulIsAnOrdinaryByte", std::string("a\0b", 3), QString::fromUtf16(u"a\u0000b", 3)}),
    test_support::RowName());

// Bytes that are not CP932 text: each byte that cannot start a character becomes U+FFFD and
// the next byte is read afresh.
class FromCp932InvalidTest : public ::testing::TestWithParam<Case> {};

TEST_P(FromCp932InvalidTest, ReplacesWhatDoesNotDecode) {
    EXPECT_EQ(FromCp932(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FromCp932InvalidTest,
    ::testing::Values(Case{"LeadByteAtTheEnd", "ab\x83", QStringLiteral("ab\uFFFD")},
                      Case{"LeadByteBeforeAscii",
                           "\x83\x0A"
                           "c",
                           QStringLiteral("\uFFFD\nc")},
                      Case{"UnassignedLeadByte", "\xA0x", QStringLiteral("\uFFFDx")},
                      Case{"InvalidThenKana", "\xFD\x83\x5E", QStringLiteral("\uFFFDタ")}),
    test_support::RowName());

// Characters that CP932 cannot hold: each becomes one "?".
class ToCp932UnmappableTest : public ::testing::TestWithParam<Case> {};

TEST_P(ToCp932UnmappableTest, WritesAQuestionMarkPerCharacter) {
    EXPECT_EQ(ToCp932(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToCp932UnmappableTest,
    ::testing::Values(Case{"Accented", "caf?", QStringLiteral("café")},
                      Case{"Hangul", "?\x83\x5E", QStringLiteral("한タ")},
                      Case{"OutsideTheBasicPlane", "a?b", QStringLiteral("a\U0001F600b")},
                      Case{"LoneSurrogate", "a?b",
                           QString::fromUtf16(u"a\xD800"
                                              u"b",
                                              3)},
                      Case{"ReplacementCharacter", "?", QStringLiteral("\uFFFD")}),
    test_support::RowName());

TEST(Cp932Test, LongTextConvertsWhole) {
    // Longer than the converter's working buffer, so that it is refilled many times.
    std::string bytes;
    QString text;
    for (int i = 0; i < 5000; ++i) {
        bytes +=
            "\x83\x5E"
            "a";
        text += QStringLiteral("タa");
    }
    EXPECT_EQ(FromCp932(bytes), text);
    EXPECT_EQ(ToCp932(text), bytes);
}

}  // namespace
}  // namespace tolvek
