#pragma once
// Changes made to the roster while the window is open, and how they reach a roster file that
// another instance of the program, or the user, changed meanwhile, or that a crash kept them
// from reaching at all.

#include <optional>
#include <span>
#include <string>

namespace tolvek {

class Roster;

// One change to the roster, as the session made it.
struct RosterChange {
    enum class Kind {
        Store,    // `line` was added at the end
        Remove,   // the line `line` was removed
        Replace,  // the line `line` became `replacement`
    };
    Kind kind = Kind::Store;
    std::string line;
    std::string replacement;  // for Replace only
    friend bool operator==(const RosterChange&, const RosterChange&) = default;
};

// Carries `changes` over to `roster`, the file's current lines, one after the other in the
// order they were made. A removal or overwrite applies to the first line identical to the line
// the session changed. When the file holds no such line (the other side changed or removed the
// player), the file's version wins: a removal does nothing, and an overwrite adds its line at
// the end only when no line of that name is left. A stored player is added at the end unless
// the file already holds a player of that name.
void ReplayChanges(Roster& roster, std::span<const RosterChange> changes);

// What a save over a file changed since the session read it does to the file's current lines
// (`file`): the session's changes, replayed.
void MergeSession(Roster& file, const Roster& session);

}  // namespace tolvek
