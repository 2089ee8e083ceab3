// The player list's rules: the fields and total it shows of a line, how a column sorts, which
// names a filter keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "store/player_list.h"
#include "store/roster.h"
#include "support/cases.h"

namespace tolvek {
namespace {

Roster RosterOf(std::initializer_list<const char*> lines) {
    TStringList list;
    for (const char* line : lines) {
        list.Add(line);
    }
    Roster roster;
    roster.Assign(list);
    return roster;
}

std::vector<std::string> Names(const Roster& roster, const std::vector<std::uint32_t>& lines) {
    std::vector<std::string> names;
    for (const std::uint32_t line : lines) {
        names.emplace_back(*DisplayName(roster.Line(line)));
    }
    return names;
}

// `lines` (in file order) in the order of their cells as the list shows them, equal cells in
// file order.
std::vector<std::uint32_t> SortedByCells(const Roster& roster, std::vector<std::uint32_t> lines,
                                         PlayerColumn column, bool descending) {
    std::stable_sort(lines.begin(), lines.end(), [&](auto a, auto b) {
        const SortKey keyA = KeyOf(ListedFields(roster.Line(a)), column);
        const SortKey keyB = KeyOf(ListedFields(roster.Line(b)), column);
        return descending ? keyB < keyA : keyA < keyB;
    });
    return lines;
}

struct FieldsCase : test_support::NamedCase<FieldsCase> {
    const char* line;
    const char* type;
    const char* meet;
    const char* defense;
    std::int32_t total;
};

class ListedFieldsTest : public ::testing::TestWithParam<FieldsCase> {};

TEST_P(ListedFieldsTest, ReadsTheLineAsRecallDoes) {
    const FieldsCase& c = GetParam();
    const PlayerFields fields = ListedFields(c.line);
    EXPECT_EQ(fields.type, c.type);
    EXPECT_EQ(fields.meet, c.meet);
    EXPECT_EQ(fields.defense, c.defense);
    EXPECT_EQ(PlayerTotal(fields), c.total);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ListedFieldsTest,
    ::testing::Values(FieldsCase{"Plain", "Ann=3 10 20 30 40", "3", "10", "40", 100},
                      FieldsCase{"DoubleBlanks", "Ann=3  10 20  30 40", "3", "10", "40", 100},
                      FieldsCase{"NotANumberCountsZero", "Ann=9 x 20 30 40", "9", "x", "40", 90},
                      FieldsCase{"ShortLine", "Ann=5 80", "5", "", "80", 80},
                      // With no blank left the text is the defense, as recall reads it.
                      FieldsCase{"OneFieldIsTheDefense", "Ann=5", "", "", "5", 5},
                      FieldsCase{"Hexadecimal", "Ann=1 0x10 0 0 1", "1", "0x10", "1", 17},
                      FieldsCase{"WrapsAs32Bits", "Ann=1 2147483647 1 0 0", "1", "2147483647", "0",
                                 -2147483647 - 1}),
    test_support::RowName());

TEST(ListedLinesTest, ListsOnlyLinesThatNameAPlayer) {
    const Roster roster = RosterOf({"Ann=1 1 1 1 1", "free text", "=1 2 3 4 5", "", "Bob=2 2"});
    EXPECT_EQ(ListedLines(roster), (std::vector<std::uint32_t>{0, 4}));
}

// Whether a few rows or most of the roster are searched, the rows kept are those whose names
// hold the part, in the order they were given.
TEST(ListedLinesTest, NarrowingKeepsTheGivenOrderWhateverShareOfTheRosterIsSearched) {
    std::mt19937 random(7);
    const char* const pieces[] = {"a", "b", "\x83\x5C", "\\", "x"};
    TStringList list;
    for (int i = 0; i < 400; ++i) {
        std::string name;
        for (int j = 0; j < 3; ++j) {
            name += pieces[random() % std::size(pieces)];
        }
        list.Add(i % 10 == 0 ? "free text" : name + "=1 1 1 1 1");
    }
    Roster roster;
    roster.Assign(list);
    std::vector<std::uint32_t> all = ListedLines(roster);
    std::shuffle(all.begin(), all.end(), random);
    for (const std::size_t count : {std::size_t{5}, all.size() / 5, all.size() / 2, all.size()}) {
        const std::vector<std::uint32_t> given(all.begin(), all.begin() + count);
        for (const char* part : {"a", "\\", "\x83\x5C", "ab", "zz"}) {
            SCOPED_TRACE(std::to_string(count) + " rows, part " + part);
            std::vector<std::uint32_t> expected;
            for (const std::uint32_t line : given) {
                if (NameContains(*DisplayName(roster.Line(line)), part)) {
                    expected.push_back(line);
                }
            }
            EXPECT_EQ(LinesNaming(roster, given, part), expected);
        }
    }
}

TEST(ListedLinesTest, FilterKeepsNamesContainingThePartByCharacters) {
    // ソ is 0x83 0x5C: its second byte is "\", which a plain byte search would find.
    const Roster roster =
        RosterOf({"\x83\x5C\x83\x74\x83\x67=1 1 1 1 1", "a\\b=1 1 1 1 1", "Bob=2 2 2 2 2"});
    EXPECT_EQ(ListedLines(roster, "\\"), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(ListedLines(roster, "\x83\x74"), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(ListedLines(roster, "o"), (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(ListedLines(roster, ""), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(LinesNaming(roster, {2, 1, 0}, "b"), (std::vector<std::uint32_t>{2, 1}));
}

struct SortCase : test_support::NamedCase<SortCase> {
    PlayerColumn column;
    bool descending;
    std::vector<std::string> names;
};

class PlayerOrderTest : public ::testing::TestWithParam<SortCase> {
protected:
    // Numbers of different lengths (9 < 10 < 100 only as numbers), a negative, a hand-edited
    // field, and ties.
    const Roster roster_ = RosterOf({"C=1 100 0 0 0", "A=2 9 0 0 5", "free", "B=7 10 0 0 0",
                                     "E=3 abc 0 0 0", "D=2 -5 0 0 0", "F=1 10 0 0 0"});
};

TEST_P(PlayerOrderTest, SortsNumbersAsNumbersAndTextsAfterThem) {
    std::vector<std::uint32_t> lines = ListedLines(roster_);
    PlayerOrder(roster_, GetParam().column, GetParam().descending).Sort(lines);
    EXPECT_EQ(Names(roster_, lines), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, PlayerOrderTest,
    ::testing::Values(
        SortCase{"MeetAscending", PlayerColumn::Meet, false, {"D", "A", "B", "F", "C", "E"}},
        SortCase{"MeetDescending", PlayerColumn::Meet, true, {"E", "C", "B", "F", "A", "D"}},
        SortCase{"Name", PlayerColumn::Name, false, {"A", "B", "C", "D", "E", "F"}},
        SortCase{
            "TypeCodesThenOtherTexts", PlayerColumn::Type, false, {"C", "F", "A", "D", "E", "B"}},
        SortCase{
            "TotalCountsTextsAsZero", PlayerColumn::Total, false, {"D", "E", "B", "F", "A", "C"}}),
    test_support::RowName());

// A stray lead byte takes the blank after it into its character: the sort reads the power of
// the first line as the list shows it (0), not as the byte after the blank (9).
TEST(PlayerOrderTest, SortsByTheFieldsTheListShowsWhenALeadByteStandsBeforeABlank) {
    const Roster roster = RosterOf({"A=1 \x81 9 0 0 0", "B=1 5 5 0 0"});
    ASSERT_EQ(ListedFields(roster.Line(0)).power, "0");
    std::vector<std::uint32_t> lines = ListedLines(roster);
    PlayerOrder(roster, PlayerColumn::Power, false).Sort(lines);
    EXPECT_EQ(Names(roster, lines), (std::vector<std::string>{"A", "B"}));
}

TEST(PlayerOrderTest, PositionOfAgreesWithTheSortForRandomLines) {
    std::mt19937 random(7);
    TStringList list;
    for (int i = 0; i < 200; ++i) {
        const auto field = [&random] {
            return random() % 10 == 0 ? std::string("x") : std::to_string(random() % 50);
        };
        list.Add("P" + std::to_string(random() % 40) + "=" + std::to_string(random() % 6) + " " +
                 field() + " " + field() + " " + field() + " " + field());
    }
    Roster roster;
    roster.Assign(list);
    for (int column = 0; column < kPlayerColumnCount; ++column) {
        for (const bool descending : {false, true}) {
            const PlayerOrder order(roster, static_cast<PlayerColumn>(column), descending);
            std::vector<std::uint32_t> all(200);
            std::iota(all.begin(), all.end(), 0u);
            order.Sort(all);
            std::vector<std::uint32_t> lines(200);
            std::iota(lines.begin(), lines.end(), 0u);
            ASSERT_EQ(all, SortedByCells(roster, lines, static_cast<PlayerColumn>(column),
                                         descending));
            // Taking one line out and finding its place again puts it back where it was.
            for (std::size_t at : {std::size_t{0}, std::size_t{57}, std::size_t{199}}) {
                std::vector<std::uint32_t> rest = all;
                rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(at));
                EXPECT_EQ(order.PositionOf(rest, all[at]), at) << column << " " << descending;
            }
        }
    }
}

TEST(PlayerOrderTest, SortAgreesWithTheCellsForNamesSharingLongBeginnings) {
    // Names around fifteen bytes, most sharing their beginnings, some a beginning of another
    // and some with a zero byte, in lines of every form, for every column and both ways: the
    // sort must put them in the order of their cells, with equal cells in file order.
    std::mt19937 random(11);
    const std::string pieces[] = {"a", "b", "\x83\x5C", std::string(1, '\0'), "1234567"};
    TStringList list;
    for (int i = 0; i < 400; ++i) {
        std::string name = i % 3 == 0 ? "\x8D\xB2\x93\xA1\x91\xBE\x98Y12" : "";
        for (std::size_t n = random() % 6; n > 0; --n) {
            name += pieces[random() % std::size(pieces)];
        }
        if (name.empty()) {
            name = "z";
        }
        const auto field = [&random] {
            return random() % 8 == 0 ? "x" + std::to_string(random() % 3)
                                     : std::to_string(static_cast<int>(random() % 60) - 5);
        };
        // Hand-edited lines as well: a double blank (read as one) and short lines (the last
        // field taken as the defense, the middle ones empty).
        std::string line = name + "=" + std::to_string(random() % 6);
        for (std::size_t n = random() % 5 == 0 ? random() % 4 : 4; n > 0; --n) {
            line += (random() % 6 == 0 ? "  " : " ") + field();
        }
        list.Add(line);
    }
    Roster roster;
    roster.Assign(list);
    for (int column = 0; column < kPlayerColumnCount; ++column) {
        for (const bool descending : {false, true}) {
            const auto cell = static_cast<PlayerColumn>(column);
            std::vector<std::uint32_t> sorted = ListedLines(roster);
            PlayerOrder(roster, cell, descending).Sort(sorted);
            EXPECT_EQ(sorted, SortedByCells(roster, ListedLines(roster), cell, descending))
                << column << " " << descending;
        }
    }
}

}  // namespace
}  // namespace tolvek
