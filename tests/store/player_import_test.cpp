// Importing players: which are new, which names are stored already, and what each answer about
// those does to the roster.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "store/player_import.h"
#include "support/cases.h"

namespace tolvek {
namespace {

// Runs table rows through the three import steps on a real roster: PlanImport finds which players
// are stored already, ImportEditsFor turns that plan and the row's choice into edits, and
// ApplyImport carries them out. The plan is made without the choice, so its expected values are
// the same for Skip and Overwrite. The steps must keep this order, since the plan describes the
// roster as it stood before the edits.
struct ImportCase : test_support::NamedCase<ImportCase> {
    std::vector<std::string> roster;
    std::vector<std::string> players;  // the file's player lines, in file order
    StoredNameChoice choice;
    std::size_t stored;
    // The first in file order, not roster order: importing C, B, A into a roster of A and B gives
    // B.
    std::optional<std::string_view> firstStored;
    std::vector<std::string> after;
};

class PlanImportTest : public ::testing::TestWithParam<ImportCase> {};

TEST_P(PlanImportTest, AddsNewPlayersAndTreatsStoredNamesAsChosen) {
    const ImportCase& c = GetParam();
    TStringList lines;
    for (const std::string& line : c.roster) {
        lines.Add(line);
    }
    Roster roster;
    roster.Assign(lines);
    CsvPlayers players;
    for (std::size_t i = 0; i < c.players.size(); ++i) {
        // The length passed is that of the name alone, which StoredName cuts from the line.
        players.Add(i + 2, c.players[i], StoredName(c.players[i]).size());
    }

    const ImportPlan plan = PlanImport(roster, players);
    EXPECT_EQ(plan.stored, c.stored);
    EXPECT_EQ(plan.firstStoredName, c.firstStored);
    const ImportEdits edits = ImportEditsFor(plan, players, c.choice);
    ApplyImport(roster, edits);
    EXPECT_EQ(roster.Lines().Lines(), c.after);
    // Skipped names must leave nothing in the log, and neither may Assign. Importing C, B, A over
    // A and B logs 1 added + 2 overwritten = 3 changes with Overwrite, and 1 with Skip.
    EXPECT_EQ(roster.Changes().size(), edits.added.size() + edits.overwritten.size())
        << "each edit goes through the roster's own log";
}

// An against Ann fails if the lookup compares only beginnings.
INSTANTIATE_TEST_SUITE_P(
    Files, PlanImportTest,
    ::testing::Values(
        ImportCase{"AllNewAreAddedInFileOrder",
                   {"A=1 1 1 1 1"},
                   {"C=3 3 3 3 3", "B=2 2 2 2 2"},
                   StoredNameChoice::Skip,
                   0,
                   std::nullopt,
                   {"A=1 1 1 1 1", "C=3 3 3 3 3", "B=2 2 2 2 2"}},
        ImportCase{"StoredNamesAreSkipped",
                   {"A=1 1 1 1 1", "B=1 0 0 0 0"},
                   {"C=3 3 3 3 3", "B=2 2 2 2 2", "A=5 5 5 5 5"},
                   StoredNameChoice::Skip,
                   2,
                   "B",
                   {"A=1 1 1 1 1", "B=1 0 0 0 0", "C=3 3 3 3 3"}},
        ImportCase{"StoredNamesAreOverwrittenWhereTheyStand",
                   {"A=1 1 1 1 1", "B=1 0 0 0 0"},
                   {"C=3 3 3 3 3", "B=2 2 2 2 2", "A=5 5 5 5 5"},
                   StoredNameChoice::Overwrite,
                   2,
                   "B",
                   {"A=5 5 5 5 5", "B=2 2 2 2 2", "C=3 3 3 3 3"}},
        ImportCase{"OnlyTheFirstOfTwoLinesOfANameIsOverwritten",
                   {"A=1 1 1 1 1", "free text", "A=2 2 2 2 2"},
                   {"A=4 4 4 4 4"},
                   StoredNameChoice::Overwrite,
                   1,
                   "A",
                   {"A=4 4 4 4 4", "free text", "A=2 2 2 2 2"}},
        ImportCase{"ANameThatOnlyBeginsAStoredOneIsNew",
                   {"Ann=1 1 1 1 1"},
                   {"An=2 2 2 2 2"},
                   StoredNameChoice::Overwrite,
                   0,
                   std::nullopt,
                   {"Ann=1 1 1 1 1", "An=2 2 2 2 2"}}),
    test_support::RowName());

}  // namespace
}  // namespace tolvek
