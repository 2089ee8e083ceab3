// A player line: its name, how its fields are read, how one is written, and which names can be
// stored.

#include <gtest/gtest.h>

#include <string>

#include "store/player_line.h"
#include "support/cases.h"

namespace tolvek {
namespace {

// Checks how a player line is taken apart and put together, with tables of lines for the readers
// and plain tests for the writer. A name is read in two ways: DisplayName stops at the first
// equals sign, while StoredName cuts at the last, so they differ for a name that holds one. The
// type is an index from 0 in the code and that index plus one in the line.
struct NameCase : test_support::NamedCase<NameCase> {
    const char* line;
    // None also when the equals sign comes first, since an empty name does not count.
    std::optional<std::string_view> listed;
};

class DisplayNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DisplayNameTest, IsTheTextBeforeTheFirstEquals) {
    EXPECT_EQ(DisplayName(GetParam().line), GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(Lines, DisplayNameTest,
                         ::testing::Values(NameCase{"Player", "Ann=1 2 3 4 5", "Ann"},
                                           NameCase{"BlanksInName", "A B C=1", "A B C"},
                                           NameCase{"SecondEqualsBelongsToTheRest", "a=b=1", "a"},
                                           NameCase{"NoEquals", "free text", std::nullopt},
                                           NameCase{"LeadingEquals", "=1 2 3 4 5", std::nullopt},
                                           NameCase{"Empty", "", std::nullopt}),
                         test_support::RowName());

struct RecallCase : test_support::NamedCase<RecallCase> {
    const char* line;
    // The abilities stay texts. A type that cannot be read is none and does not stop the rest: 7 1
    // 2 3 4 still gives 1, 2, 3 and 4.
    RecalledPlayer player;
};

class ReadPlayerFieldsTest : public ::testing::TestWithParam<RecallCase> {};

TEST_P(ReadPlayerFieldsTest, ReadsTypeAndAbilities) {
    EXPECT_EQ(ReadPlayerFields(GetParam().line), GetParam().player);
}

// In "Ann=5 80" the 5 is cut off at the blank and becomes type 4; no blank is left after it, so 80
// is the defense and the three fields between stay empty.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadPlayerFieldsTest,
    ::testing::Values(
        RecallCase{"Regular", "Ann=2 10 20 30 40", {1, "10", "20", "30", "40"}},
        RecallCase{"DoubleBlanks", "Ann=2  10 20  30 40", {1, "10", "20", "30", "40"}},
        // One pass over double blanks: three blanks become two, leaving an empty field.
        RecallCase{"TripleBlank", "Ann=2   10 20 30 40", {1, "", "10", "20", "30"}},
        RecallCase{"LeadingBlankValue", "Ann=1  80 1 2 3", {0, "80", "1", "2", "3"}},
        RecallCase{"TypeAndOneValue", "Ann=5 80", {4, "", "", "", "80"}},
        // With no blank left the text is the last field, not the type.
        RecallCase{"OneFieldIsTheDefense", "Ann=5", {std::nullopt, "", "", "", "5"}},
        // A stray lead byte takes the blank after it into its character.
        RecallCase{"StrayLeadByteKeepsItsBlank", "Ann=1 \x81 9 0 0 0", {0, "\x81 9", "0", "0", "0"}},
        RecallCase{"UnknownType", "Ann=7 1 2 3 4", {std::nullopt, "1", "2", "3", "4"}},
        RecallCase{"TypeWithLetters", "Ann=1x 1 2 3 4", {std::nullopt, "1", "2", "3", "4"}},
        RecallCase{"NothingAfterEquals", "Ann=", {std::nullopt, "", "", "", ""}},
        RecallCase{"ExtraFieldsIgnored", "Ann=3 1 2 3 4 5 6", {2, "1", "2", "3", "4"}},
        RecallCase{"EqualsInTheRest", "a=b=1 2 3 4 5", {std::nullopt, "2", "3", "4", "5"}}),
    test_support::RowName());

TEST(PlayerLineTest, JoinsFieldsWithSingleBlanksAndKeepsTheBoxTexts) {
    // Index 2 is written as 3. The box texts are copied without conversion, so 007 keeps its
    // zeros.
    EXPECT_EQ(PlayerLine("Ann", 2, "90", "70", "160", "140"), "Ann=3 90 70 160 140");
    EXPECT_EQ(PlayerLine("Ann", 0, " 80", "007", "0", "$1F"), "Ann=1  80 007 0 $1F");
    const std::string stored = PlayerLine("Ann", 4, " 80", "1", "2", "3");
    // The blank that separates the fields and the one in " 80" form a double blank, which reading
    // takes as one.
    EXPECT_EQ(ReadPlayerFields(stored), (RecalledPlayer{4, "80", "1", "2", "3"}))
        << "a value stored with a leading blank is recalled without it";
}

struct ControlCase : test_support::NamedCase<ControlCase> {
    // A std::string, so that a row can hold a zero byte; NulTabDelete gives its length, 6, for the
    // same reason.
    std::string in;
    std::string out;
};

class BlankControlCharactersTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(BlankControlCharactersTest, EachControlCharacterBecomesABlank) {
    EXPECT_EQ(BlankControlCharacters(GetParam().in), GetParam().out);
}

// Replacement is one for one, so CR LF becomes two blanks. A line break left in a name would split
// its line when the roster is read again.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlankControlCharactersTest,
    ::testing::Values(ControlCase{"LineBreaks", "Inj\r\nEvil=5\nX\r", "Inj  Evil=5 X "},
                      ControlCase{"NulTabDelete", std::string("a\0b\tc\x7F", 6), "a b c "},
                      ControlCase{"AllBelowBlank", std::string("\x01\x1F\x1B"), "   "},
                      // 0x83 0x5C (ソ) and 0x95 0x7E: trail bytes are never control characters.
                      ControlCase{"DoubleByteKept", "\x83\x5C\x95\x7E\x81\x40",
                                  "\x83\x5C\x95\x7E\x81\x40"},
                      ControlCase{"PlainKept", "Name 3", "Name 3"}),
    test_support::RowName());

TEST(StoredNameTest, IsTheTextBeforeTheLastEquals) {
    // The line is "a=b=1 1 2 3 4"; DisplayName would give only a. The cut at the last equals sign
    // needs fields that hold none.
    EXPECT_EQ(StoredName(PlayerLine("a=b", 0, "1", "2", "3", "4")), "a=b");
    EXPECT_EQ(StoredName(PlayerLine("Name", 4, "", "", "", "")), "Name");
}

}  // namespace
}  // namespace tolvek
