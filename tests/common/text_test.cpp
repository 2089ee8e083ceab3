/*
 * Checks text functions for a double-byte code page, where a character is a single byte or a lead
 * byte with a trail byte. IsLeadByte tells which bytes open a pair, and Search has to step by
 * whole characters so that a trail byte equal to an ASCII character is not taken for one.
 * BeginsWith must agree with Search giving position 1, and ReplaceAll follows the same character
 * rule in one pass over its input.
 */
#include "common/text.h"
#include "support/cases.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace tolvek {
namespace {

// The rows stand on both sides of each range edge (0x80 and 0x81, 0x9F and 0xA0, 0xDF and 0xE0,
// 0xFC and 0xFD), so a bound that is off by one fails.
TEST(IsLeadByteTest, RangesOfTheDoubleByteCodePage) {
    struct Row {
        unsigned char byte;
        bool lead;
    };
    // Half-width katakana (0xA1-0xDF) are single bytes and sit between the two lead ranges.
    const Row rows[] = {
        {0x00, false}, {0x5C, false}, {0x7F, false}, {0x80, false}, {0x81, true},
        {0x9F, true},  {0xA0, false}, {0xB1, false}, {0xDF, false}, {0xE0, true},
        {0xFC, true},  {0xFD, false}, {0xFF, false},
    };
    for (const Row& row : rows) {
        // Cast to int so that a failure shows a number and not a raw character.
        SCOPED_TRACE(static_cast<int>(row.byte));
        EXPECT_EQ(IsLeadByte(row.byte), row.lead);
    }
}

struct SearchCase : test_support::NamedCase<SearchCase> {
    std::string_view text;
    std::string_view pattern;
    // Counted in bytes from 1, with 0 for no match and for an empty pattern: "ab" in "xabab" gives
    // 2.
    std::size_t position;
};

class SearchTest : public ::testing::TestWithParam<SearchCase> {};

// In 0x83 "[name][name]" the first "[" is the trail byte of 0x83, so the match is the second one,
// after seven bytes, at 8. Two 0x83 bytes in a row form one character, so a "[" behind them does
// count and is found at 3.
TEST_P(SearchTest, FindsFirstOccurrenceOnACharacterStart) {
    const SearchCase& c = GetParam();
    EXPECT_EQ(Search(c.text, c.pattern), c.position);
}

// ゼ is 0x83 0x5B and 表 is 0x95 0x5C: their second bytes are "[" and "\".
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchTest,
    ::testing::Values(
        SearchCase{"empty_pattern", "abc", "", 0}, SearchCase{"empty_text", "", "a", 0},
        SearchCase{"both_empty", "", "", 0}, SearchCase{"at_start", "abc", "a", 1},
        SearchCase{"at_end", "abc", "c", 3}, SearchCase{"first_of_several", "xabab", "ab", 2},
        SearchCase{"whole_text", "abc", "abc", 1}, SearchCase{"longer_than_text", "ab", "abc", 0},
        SearchCase{"case_sensitive", "ABC", "b", 0}, SearchCase{"partial_at_end", "abca", "ab", 1},
        SearchCase{"trail_byte_bracket_skipped", "\x83[", "[", 0},
        SearchCase{"trail_byte_placeholder_skipped", "\x83[name]", "[name]", 0},
        SearchCase{"real_bracket_after_trail_byte", "\x83[name][name]", "[name]", 8},
        SearchCase{"bracket_right_after_double_byte", "\x83[[", "[", 3},
        SearchCase{"trail_byte_backslash_skipped", "\x95\\", "\\", 0},
        // 0x83 is a trail byte here, so the "[" after it starts a character.
        SearchCase{"lead_valued_trail_byte", "\x83\x83[", "[", 3},
        SearchCase{"candidate_on_trail_then_on_start", "\x83\x83\x83[", "\x83[", 3},
        SearchCase{"half_width_kana_is_single_byte", "\xB1[", "[", 2},
        SearchCase{"double_byte_pattern", "a\x83[", "\x83[", 2},
        SearchCase{"lone_lead_byte_at_end", "a\x83", "\x83", 2},
        SearchCase{"nul_bytes_compared", std::string_view("a\0b", 3), std::string_view("\0b", 2),
                   2}),
    test_support::RowName());

struct BeginsWithCase : test_support::NamedCase<BeginsWithCase> {
    std::string_view text;
    std::string_view pattern;
    bool begins;
};

class BeginsWithTest : public ::testing::TestWithParam<BeginsWithCase> {};

TEST_P(BeginsWithTest, AgreesWithSearchGivingOne) {
    const BeginsWithCase& c = GetParam();
    EXPECT_EQ(BeginsWith(c.text, c.pattern), c.begins);
    // An empty pattern begins nothing here, unlike with std::string_view::starts_with, because
    // Search gives 0 for it. "ab" in "xab" is found at 2, so it is no beginning either.
    EXPECT_EQ(Search(c.text, c.pattern) == 1, c.begins);
}

INSTANTIATE_TEST_SUITE_P(Cases, BeginsWithTest,
                         ::testing::Values(BeginsWithCase{"prefix", "abc", "ab", true},
                                           BeginsWithCase{"whole", "abc", "abc", true},
                                           BeginsWithCase{"empty_pattern", "abc", "", false},
                                           BeginsWithCase{"empty_text", "", "a", false},
                                           BeginsWithCase{"longer_pattern", "ab", "abc", false},
                                           BeginsWithCase{"found_later", "xab", "ab", false},
                                           BeginsWithCase{"double_byte_prefix", "\x83[x", "\x83[",
                                                          true}),
                         test_support::RowName());

struct ReplaceAllCase : test_support::NamedCase<ReplaceAllCase> {
    std::string_view text;
    std::string_view pattern;
    std::string_view replacement;
    std::string_view result;
};

class ReplaceAllTest : public ::testing::TestWithParam<ReplaceAllCase> {};

// Output is not searched again, so a replacement that holds the pattern cannot make the pass
// endless: "a" to "aa" turns "ab" into "aab". Matches do not overlap: "aa" to "b" turns "aaa" into
// "ba".
TEST_P(ReplaceAllTest, OneLeftToRightPass) {
    const ReplaceAllCase& c = GetParam();
    EXPECT_EQ(ReplaceAll(c.text, c.pattern, c.replacement), c.result);
}

// In the last row, pairing bytes across the whole text would join the first 0x83 with the second
// "[" and leave the second match unreplaced. Starting afresh behind the first match makes that "["
// a character start, so the result is "XX".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAllTest,
    ::testing::Values(
        ReplaceAllCase{"every_occurrence", "a.b.c", ".", "::", "a::b::c"},
        ReplaceAllCase{"no_occurrence", "abc", "x", "y", "abc"},
        ReplaceAllCase{"empty_text", "", "a", "b", ""},
        ReplaceAllCase{"empty_pattern", "abc", "", "X", "abc"},
        ReplaceAllCase{"empty_replacement", "a-b-c", "-", "", "abc"},
        ReplaceAllCase{"whole_text", "abc", "abc", "", ""},
        ReplaceAllCase{"no_overlap", "aaa", "aa", "b", "ba"},
        ReplaceAllCase{"adjacent_occurrences", "aaaa", "aa", "b", "bb"},
        ReplaceAllCase{"replacement_contains_pattern", "xax", "a", "[a]", "x[a]x"},
        ReplaceAllCase{"inserted_text_not_searched_again", "ab", "a", "aa", "aab"},
        // "a" + the rest "b" forms "ab" again; it belongs to the output, not to the input.
        ReplaceAllCase{"inserted_text_joins_rest", "abb", "ab", "a", "ab"},
        ReplaceAllCase{"trail_byte_occurrence_skipped", "\x83[name][name]", "[name]", "X",
                       "\x83[name]X"},
        ReplaceAllCase{"double_byte_pattern", "\x95\\a\x95\\", "\x95\\", "-", "-a-"},
        // The pattern ends on a lead byte; the rest of the input is searched as a text of its
        // own, so its first byte counts as a character start.
        ReplaceAllCase{"rest_searched_from_occurrence_end", "[\x83[\x83", "[\x83", "X", "XX"}),
    test_support::RowName());

}  // namespace
}  // namespace tolvek
