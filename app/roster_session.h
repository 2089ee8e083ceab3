#pragma once
// The one way the roster changes while the window is open. A command asks the session for a
// change; the session makes it on the roster, writes it to the recovery journal before anyone
// shows it, and tells its listeners once. The player selector's list, the selector itself and
// the player list follow the roster only by listening, so a new roster command is one call.
//
// Each change is also one step of the undo history, which the session alone keeps: an undo or
// a redo is a change like any other, journaled and told to the listeners, so everything that
// follows the roster follows it too. The history lasts until the roster is read anew or goes
// with the close, and holds at most kHistoryBytes or the roster's own size, whichever is
// larger: past that the oldest steps are dropped.
//
// Removals are told twice: before, while every line is still in place (a list model must say
// which rows go before they go), and after. Appends, new text and a roster read anew are told
// after the change.

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "store/player_import.h"
#include "store/roster.h"

namespace tolvek {

class SessionFiles;
struct RosterStep;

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
    // merged the file's changes): every listener lists it again. The undo history goes: its
    // places belong to the roster before.
    void Reread();
    // Start-up recovered journals left behind, turning the roster `before` into the current
    // one: that is one step of the history, so that the user can take the recovery back.
    void NoteRecovery(const Roster& before);

    // The history.
    static constexpr std::size_t kHistoryBytes = 64u << 20;
    // The memory the history may hold when the roster is smaller: kHistoryBytes unless set.
    void SetHistoryBytes(std::size_t bytes) { historyBytes_ = bytes; }
    bool CanUndo() const;
    bool CanRedo() const;
    // The name of the step an undo / a redo would take, e.g. 「山田」の削除; empty for none.
    QString UndoName() const;
    QString RedoName() const;
    // Take back the last step / make the last step taken back again. False when there is none.
    bool Undo();
    bool Redo();
    // How many steps the history holds now, the dropped ones aside.
    std::size_t StepCount() const;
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
    // What an undo or a redo would do changed.
    void HistoryChanged();

private:
    class StepCommand;
    friend class StepCommand;

    Roster& Mutable();
    void Journal();
    // Adds a step made already to the history, dropping old steps past the bound.
    void Record(RosterStep step);
    void DropOldSteps();
    void ForgetHistory();
    // Makes a step (`forward`) or takes it back, journals it and tells the listeners.
    void Apply(const RosterStep& step, bool forward);
    void RemoveLines(const std::vector<std::size_t>& lines);

    SessionFiles& files_;
    bool released_ = false;
    bool journalFailed_ = false;
    QUndoStack history_;
    std::size_t historyBytes_ = kHistoryBytes;
    // The steps below this index were dropped: their texts are gone and they cannot be undone.
    int dropped_ = 0;
};

// The commands on the history, for every window that offers them: the menu items, naming the
// step ("「山田」の削除を元に戻す"), and the undo and redo themselves, which return what to
// announce (the reason, when there is no step to take).
QString UndoItemText(const RosterSession& session);
QString RedoItemText(const RosterSession& session);
QString TakeBackStep(RosterSession& session);
QString MakeStepAgain(RosterSession& session);

// Where line `line` stands after `removed` (ascending, distinct) went: the removed lines
// before it no longer count. Meaningless for a removed line itself.
std::size_t LineAfterRemoval(std::size_t line, const std::vector<std::size_t>& removed);

}  // namespace tolvek
