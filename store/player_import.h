#pragma once
// What importing the players of a CSV file does to the roster: which players are new, which
// names the roster stores already, and the edits for the user's answer about those.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "store/player_csv.h"
#include "store/roster.h"

namespace tolvek {

// Where each player's name is stored already, looked up once, before anything changes.
struct ImportPlan {
    std::vector<std::optional<std::size_t>> storedAt;  // by player: the roster line, or none
    std::size_t stored = 0;                            // how many names are stored already
    std::optional<std::string_view> firstStoredName;   // the first of them, in file order
};

ImportPlan PlanImport(const Roster& roster, const CsvPlayers& players);

// What to do with a player whose name the roster stores already.
enum class StoredNameChoice { Skip, Overwrite };

// The edits that carry out a plan: the new players' lines in file order, and the overwrites
// of stored lines when the user chose to overwrite them. Views into `players`.
struct ImportEdits {
    std::vector<std::string_view> added;
    std::vector<Roster::Replacement> overwritten;
};

ImportEdits ImportEditsFor(const ImportPlan& plan, const CsvPlayers& players,
                           StoredNameChoice choice);

// Makes the edits through the roster's own edits, so that the journal and a merge at close
// carry them as they carry a player stored by hand. All at once: one by one, each overwrite
// would move the rest of a large roster.
void ApplyImport(Roster& roster, const ImportEdits& edits);

}  // namespace tolvek
