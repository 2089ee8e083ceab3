/*
 * Checks that WithHalfWidthDigits turns full-width digits and two wide minus signs into their
 * ASCII forms and passes other characters through, by comparing whole strings from one table.
 */
#include "calc/number_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/cases.h"

namespace tolvek {
namespace {

struct WidthCase : test_support::NamedCase<WidthCase> {
    std::u16string_view text;
    std::u16string_view expected;
};

class HalfWidthDigitsTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(HalfWidthDigitsTest, FullWidthDigitsAndMinusBecomeHalfWidthAndNothingElseChanges) {
    EXPECT_EQ(WithHalfWidthDigits(GetParam().text), GetParam().expected);
}

// Mixed rows such as the surrogate pair show that a digit is still converted next to characters
// that stay. The NUL row gives its length of 2 because a view built from the bare literal would
// end at the NUL, and its expected text is split so that the 0 is not read as part of the octal
// escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, HalfWidthDigitsTest,
    ::testing::Values(
        WidthCase{"Empty", u"", u""},
        WidthCase{"HalfWidthStaysAsItIs", u"-0123456789", u"-0123456789"},
        WidthCase{"EveryFullWidthDigit", u"０１２３４５６７８９", u"0123456789"},
        WidthCase{"FullWidthHyphenMinus", u"－５", u"-5"},
        WidthCase{"JisMinusSign", u"\u22125", u"-5"},
        WidthCase{"MixedWidths", u"８0", u"80"},
        // Neighbours of the converted ranges, and other full-width signs, stay as they are.
        WidthCase{"FullWidthPlusStays", u"＋１", u"＋1"},
        WidthCase{"FullWidthSlashAndColonStay", u"／：", u"／："},
        WidthCase{"FullWidthLettersStay", u"ａｂ＄Ｆ", u"ａｂ＄Ｆ"},
        WidthCase{"KanjiDigitsStay", u"八十", u"八十"},
        WidthCase{"FullWidthSpaceStays", u"\u3000１", u"\u30001"},
        WidthCase{"DashesThatAreNotMinusStay", u"\u2010\u2013\u30FC", u"\u2010\u2013\u30FC"},
        WidthCase{"SurrogatePairStays", u"\U0001F600１", u"\U0001F6001"},
        WidthCase{"NulStays", std::u16string_view(u"\0０", 2), std::u16string_view(u"\0" u"0", 2)}),
    test_support::RowName());

}  // namespace
}  // namespace tolvek
