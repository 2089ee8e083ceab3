#include "store/player_import.h"

namespace tolvek {

ImportPlan PlanImport(const Roster& roster, const CsvPlayers& players) {
    ImportPlan plan;
    plan.storedAt.reserve(players.size());
    for (std::size_t i = 0; i < players.size(); ++i) {
        const CsvPlayer player = players[i];
        plan.storedAt.push_back(roster.Find(player.name));
        if (plan.storedAt.back()) {
            plan.firstStoredName = plan.firstStoredName ? plan.firstStoredName : player.name;
            ++plan.stored;
        }
    }
    return plan;
}

ImportEdits ImportEditsFor(const ImportPlan& plan, const CsvPlayers& players,
                           StoredNameChoice choice) {
    ImportEdits edits;
    edits.added.reserve(players.size() - plan.stored);
    for (std::size_t i = 0; i < players.size(); ++i) {
        const CsvPlayer player = players[i];
        if (!plan.storedAt[i]) {
            edits.added.push_back(player.playerLine);
        } else if (choice == StoredNameChoice::Overwrite) {
            edits.overwritten.push_back({*plan.storedAt[i], player.playerLine});
        }
    }
    return edits;
}

void ApplyImport(Roster& roster, const ImportEdits& edits) {
    // The names in a file are distinct, so no two overwrites meet one line, and an appended
    // player never changes where another is stored: the plan's lines stay right throughout.
    roster.ReplaceAll(edits.overwritten);
    roster.AppendAll(edits.added);
}

}  // namespace tolvek
