#pragma once
// Changes made to stored players while the window is open, and how they reach a roster file
// that another instance of the program, or the user, changed meanwhile.

#include <optional>
#include <span>
#include <string>

namespace tolvek {

class Roster;

// One change to a line that was read from the file: its text before the change, and its new
// text (none when the line was removed).
struct RosterEdit {
    std::string original;
    std::optional<std::string> replacement;
    friend bool operator==(const RosterEdit&, const RosterEdit&) = default;
};

// Carries `edits`, in the order they were made, over to `roster`, the file's current lines.
// Each edit applies to the first line identical to its original. When no line is (the other
// side changed or removed the player), the file's version wins: a removal does nothing, and
// an overwrite adds its line at the end only when no line of that name is left.
void ApplyEdits(Roster& roster, std::span<const RosterEdit> edits);

// What a save over a file changed since the session read it does to the file's current lines
// (`file`): the session's edits first, then the players stored in the session that the file
// does not hold yet.
void MergeSession(Roster& file, const Roster& session);

}  // namespace tolvek
