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

}  // namespace

void ApplyEdits(Roster& roster, std::span<const RosterEdit> edits) {
    for (const RosterEdit& edit : edits) {
        const std::optional<std::size_t> line = FirstIdenticalLine(roster, edit.original);
        if (line && edit.replacement) {
            roster.Replace(*line, *edit.replacement);
        } else if (line) {
            roster.Remove(*line);
        } else if (edit.replacement && !roster.Find(StoredName(*edit.replacement))) {
            roster.Append(*edit.replacement);
        }
    }
}

void MergeSession(Roster& file, const Roster& session) {
    ApplyEdits(file, session.Edits());
    file.AddPlayersStoredIn(session);
}

}  // namespace tolvek
