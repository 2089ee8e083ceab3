#include "store/roster_edits.h"

#include "store/roster.h"

namespace tolvek {
namespace {

std::optional<std::size_t> FirstIdenticalLine(const Roster& roster, std::string_view line) {
    for (std::size_t i = 0; i < roster.Count(); ++i) {
        if (roster.Line(i) == line) {
            return i;
        }
    }
    return std::nullopt;
}

void Replay(Roster& roster, const RosterChange& change) {
    using Kind = RosterChange::Kind;
    if (change.kind == Kind::Store) {
        if (!roster.Find(StoredName(change.line))) {
            roster.Append(change.line);
        }
        return;
    }
    const std::optional<std::size_t> line = FirstIdenticalLine(roster, change.line);
    if (change.kind == Kind::Remove) {
        if (line) {
            roster.Remove(*line);
        }
    } else if (line) {
        roster.Replace(*line, change.replacement);
    } else if (!roster.Find(StoredName(change.replacement))) {
        roster.Append(change.replacement);
    }
}

}  // namespace

void ReplayChanges(Roster& roster, std::span<const RosterChange> changes) {
    for (const RosterChange& change : changes) {
        Replay(roster, change);
    }
}

void MergeSession(Roster& file, const Roster& session) {
    ReplayChanges(file, session.Changes());
}

}  // namespace tolvek
