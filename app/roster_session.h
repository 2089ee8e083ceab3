#pragma once
// The one way the roster changes while the window is open. A command asks the session for a
// change; the session makes it on the roster, writes it to the recovery journal before anyone
// shows it, and tells its listeners once. The player selector's list, the selector itself and
// the player list follow the roster only by listening, so a new roster command is one call.
//
// Removals are told twice: before, while every line is still in place (a list model must say
// which rows go before they go), and after. Appends, new text and a roster read anew are told
// after the change.

#include <QObject>
#include <QString>
#include <string_view>
#include <vector>

#include "store/player_import.h"
#include "store/roster.h"

namespace tolvek {

class SessionFiles;

class RosterSession : public QObject {
    Q_OBJECT
public:
    explicit RosterSession(SessionFiles& files, QObject* parent = nullptr);

    // The roster; none until start-up has read it, and none after Release().
    const Roster* Players() const;

    // Adds `line` at the end; returns its index.
    std::size_t Append(std::string_view line);
    // Removes `lines` (any order; a line named twice goes once).
    void Remove(std::vector<std::size_t> lines);
    // Gives line `line` new text.
    void Replace(std::size_t line, std::string_view text);
    // Makes the edits of a file of players read in, as one change.
    void Import(const ImportEdits& edits);

    // The roster was read anew outside the session (start-up, recovered journals, a save that
    // merged the file's changes): every listener lists it again.
    void Reread();
    // The roster is about to go with the close: every listener lets go of it.
    void Release();

signals:
    void LineAppended(std::size_t line);
    // `lines`, ascending and distinct, are about to be removed / were removed; the later lines
    // move up by the number of removed lines before them.
    void LinesAboutToBeRemoved(const std::vector<std::size_t>& lines);
    void LinesRemoved(const std::vector<std::size_t>& lines);
    void LineReplaced(std::size_t line);
    void RosterReset();
    // The journal could not be written: told once per session, with the system's report.
    void JournalFailed(const QString& report);

private:
    Roster& Mutable();
    void Journal();

    SessionFiles& files_;
    bool released_ = false;
    bool journalFailed_ = false;
};

// Where line `line` stands after `removed` (ascending, distinct) went: the removed lines
// before it no longer count. Meaningless for a removed line itself.
std::size_t LineAfterRemoval(std::size_t line, const std::vector<std::size_t>& removed);

}  // namespace tolvek
