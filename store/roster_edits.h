#pragma once
// How the changes made to the roster while the window is open reach a roster file that another
// instance of the program, or the user, changed meanwhile, or that a crash kept them from
// reaching at all.

#include "store/roster.h"
#include "store/roster_changes.h"

namespace tolvek {

// Carries `changes` over to `roster`, the file's current lines, one after the other in the
// order they were made. A removal or overwrite applies to the first line identical to the line
// the session changed. When the file holds no such line (the other side changed or removed the
// player), the file's version wins: a removal does nothing, and an overwrite adds its line at
// the end only when no line of that name is left. A stored player is added at the end unless
// the file already holds a player of that name; a later removal of the line so left out (the
// session deleted that player, or took the store back) then removes nothing from the file. Lines put back by an undone removal (inserts
// that put back, in the opposite order, the lines of the removals just before them) go back
// where those removals met them in the file, so the undone removal leaves the file as it was.
// Any other line put in goes to the position it had in the session's roster, or at the end when
// the file is shorter: on the file the session read, exactly where the session put it; on a
// file the other side changed, near it. A line whose removal in the same replay found nothing
// (the other side removed or changed it) is not put back: the file's version wins there too.
void ReplayChanges(Roster& roster, const RosterChanges& changes);

// What a save over a file changed since the session read it does to the file's current lines
// (`file`): the session's changes, replayed.
void MergeSession(Roster& file, const Roster& session);

}  // namespace tolvek
