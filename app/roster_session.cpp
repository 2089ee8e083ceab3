/*
 * Carries out roster changes in a fixed order: the roster is changed, the change is journaled,
 * listeners are told, and the step goes on the undo stack. Steps that need the old text are built
 * before the change, while the roster still has it. Undo() and Redo() reach Apply() through the
 * stack's commands, and Apply() journals and tells listeners but records nothing, since the stack
 * moves its own index. `dropped_` marks the oldest step that can still be taken back and is kept
 * in line with the stack.
 */
#include "app/roster_session.h"

#include <QUndoCommand>
#include <algorithm>

#include "app/roster_steps.h"
#include "common/file_error.h"
#include "store/session_files.h"

namespace tolvek {

// One step in Qt's undo stack. The change is made before the step is recorded, so the push's
// first redo does nothing.
class RosterSession::StepCommand : public QUndoCommand {
public:
    StepCommand(RosterSession& session, RosterStep step)
        : QUndoCommand(step.name), session_(session), step_(std::move(step)) {}

    void undo() override { session_.Apply(step_, false); }
    // QUndoStack::push() calls redo() at once. `made_` swallows that first call, without which an
    // appended line would be added twice.
    void redo() override {
        if (made_) {
            made_ = false;
            return;
        }
        session_.Apply(step_, true);
    }
    std::size_t Cost() const { return step_.Cost(); }
    void Forget() { step_.Forget(); }

private:
    RosterSession& session_;
    RosterStep step_;
    bool made_ = true;
};

RosterSession::RosterSession(SessionFiles& files, QObject* parent)
    : QObject(parent), files_(files) {
    connect(&history_, &QUndoStack::indexChanged, this, &RosterSession::HistoryChanged);
}

const Roster* RosterSession::Players() const {
    return released_ ? nullptr : files_.RosterList();
}

// Callers must make sure there is a roster: the pointer is used without a check.
Roster& RosterSession::Mutable() {
    return *files_.RosterList();
}

void RosterSession::Journal() {
    const std::optional<FileError> error = files_.JournalChanges();
    // Journaling is tried again at each change, but only the first failure is told.
    if (error && !journalFailed_) {
        journalFailed_ = true;
        emit JournalFailed(QString::fromUtf8(error->Report()));
    }
}

std::size_t RosterSession::Append(std::string_view line) {
    const std::size_t index = Mutable().Append(line);
    Journal();
    emit LineAppended(index);
    // `line` is read again here, after the listeners have run, so its text must still be in place
    // by then.
    Record(StoreStep(index, line));
    return index;
}

void RosterSession::Remove(std::vector<std::size_t> lines) {
    // The signals promise ascending, distinct lines: {5, 2, 5} becomes {2, 5}.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    if (lines.empty()) {
        return;
    }
    // The step takes the lines' texts from the roster, so it must be built before they go.
    RosterStep step = RemovalStep(Mutable(), lines);
    RemoveLines(lines);
    Record(std::move(step));
}

void RosterSession::RemoveLines(const std::vector<std::size_t>& lines) {
    emit LinesAboutToBeRemoved(lines);
    if (lines.size() == 1) {
        Mutable().Remove(lines.front());
    } else {
        // One by one, each removal would move the rest of a large roster.
        Mutable().RemoveAll(lines);
    }
    Journal();
    emit LinesRemoved(lines);
}

void RosterSession::Replace(std::size_t line, std::string_view text) {
    RosterStep step = OverwriteStep(Mutable(), line, text);
    Mutable().Replace(line, text);
    Journal();
    emit LineReplaced(line);
    Record(std::move(step));
}

void RosterSession::Import(const ImportEdits& edits) {
    // Built first, for the old texts and because the added lines are numbered from the count
    // before the import.
    RosterStep step = ImportStep(Mutable(), edits.overwritten, edits.added);
    ApplyImport(Mutable(), edits);
    Journal();
    emit RosterReset();
    Record(std::move(step));
}

void RosterSession::Reread() {
    ForgetHistory();
    emit RosterReset();
}

void RosterSession::NoteRecovery(const Roster& before) {
    if (const Roster* after = Players()) {
        RosterStep step = RecoveryStep(before, *after);
        // Two equal rosters give an empty step, which would be an undo that does nothing.
        // RecoveryStep() never fills `replacedAt`, so these two lists tell.
        if (!step.removedAt.empty() || !step.insertedAt.empty()) {
            Record(std::move(step));
        }
    }
}

void RosterSession::Release() {
    // Set before the signal, so that listeners asking for Players() in answer to it get nullptr.
    released_ = true;
    ForgetHistory();
    emit RosterReset();
}

// --- The history ------------------------------------------------------------------------------

void RosterSession::Record(RosterStep step) {
    // The stack owns the command, and pushing deletes any steps still waiting to be redone.
    history_.push(new StepCommand(*this, std::move(step)));
    DropOldSteps();
}

// Frees the texts of the oldest steps but leaves their commands on the stack, below `dropped_`.
// With costs of 40, 30 and 20 and a bound of 50, 90 is held; forgetting the first leaves 50, which
// is within the bound, so `dropped_` becomes 1.
void RosterSession::DropOldSteps() {
    const std::size_t bound =
        std::max(historyBytes_, Players() ? Players()->TextSize() : std::size_t{0});
    std::size_t held = 0;
    for (int i = dropped_; i < history_.count(); ++i) {
        held += static_cast<const StepCommand*>(history_.command(i))->Cost();
    }
    // The newest step is kept whatever it holds: the change just made can always be taken back.
    while (held > bound && dropped_ < history_.index() - 1) {
        auto* oldest = const_cast<StepCommand*>(  // the stack hands out its commands as const
            static_cast<const StepCommand*>(history_.command(dropped_)));
        held -= oldest->Cost();
        oldest->Forget();
        ++dropped_;
    }
    emit HistoryChanged();
}

void RosterSession::ForgetHistory() {
    history_.clear();
    // These indexes belonged to the cleared stack. Left above zero, CanUndo() would refuse the
    // next new steps.
    dropped_ = 0;
    emit HistoryChanged();
}

bool RosterSession::CanUndo() const {
    // The stack alone would still offer the forgotten steps. With `dropped_` at 1, undoing stops
    // at index 1.
    return Players() && history_.index() > dropped_;
}

bool RosterSession::CanRedo() const {
    return Players() && history_.canRedo();
}

QString RosterSession::UndoName() const {
    return CanUndo() ? history_.undoText() : QString();
}

QString RosterSession::RedoName() const {
    return CanRedo() ? history_.redoText() : QString();
}

bool RosterSession::Undo() {
    if (!CanUndo()) {
        return false;
    }
    history_.undo();
    return true;
}

bool RosterSession::Redo() {
    if (!CanRedo()) {
        return false;
    }
    history_.redo();
    return true;
}

std::size_t RosterSession::StepCount() const {
    // Steps taken back and waiting for a redo count too.
    return static_cast<std::size_t>(history_.count() - dropped_);
}

namespace {

// Each of `lines` with its place, as Roster::ReplaceAll and Roster::InsertAll take them.
template <class Edit>
std::vector<Edit> EditsOf(const std::vector<std::size_t>& at, const LineBuffer& lines) {
    std::vector<Edit> edits;
    edits.reserve(at.size());
    for (std::size_t k = 0; k < at.size(); ++k) {
        // Places and texts run in parallel: the k-th place belongs to the k-th line of the buffer.
        edits.push_back({at[k], lines.Line(k)});
    }
    return edits;
}

}  // namespace

// Taking a step back swaps the roles of removed and inserted lines. Removed and replaced places
// are counted in the roster before the step, inserted ones in the roster after it. If A B C became
// A X Y C, the step removed 1 and inserted 1 and 2; going back removes 1 and 2, then puts B at 1.
void RosterSession::Apply(const RosterStep& step, bool forward) {
    const std::vector<std::size_t>& removed = forward ? step.removedAt : step.insertedAt;
    const std::vector<std::size_t>& inserted = forward ? step.insertedAt : step.removedAt;
    const LineBuffer& insertedLines = forward ? step.insertedLines : step.removedLines;
    const LineBuffer& replacedLines = forward ? step.replacedAfter : step.replacedBefore;
    const std::vector<Roster::Replacement> replacements =
        EditsOf<Roster::Replacement>(step.replacedAt, replacedLines);
    const std::vector<Roster::Insertion> insertions =
        EditsOf<Roster::Insertion>(inserted, insertedLines);
    // A step of one kind of change is told as that change is; any other as a roster read anew.
    const bool onlyRemovals = !removed.empty() && inserted.empty() && replacements.empty();
    // The count must be read before the change, since the insertion raises it. Undoing the removal
    // of the last line is also told as an append.
    const bool onlyOneAppended = removed.empty() && replacements.empty() && inserted.size() == 1 &&
                                 inserted.front() == Players()->Count();
    const bool onlyOneReplaced = removed.empty() && inserted.empty() && replacements.size() == 1;
    if (onlyRemovals) {
        // RemoveLines() journals and tells the listeners itself, before and after, so nothing may
        // follow it here.
        RemoveLines(removed);
        return;
    }
    // Taken back, the overwrites come last: their places are those before the other changes.
    if (forward) {
        Mutable().ReplaceAll(replacements);
    }
    if (!removed.empty()) {
        Mutable().RemoveAll(removed);
    }
    Mutable().InsertAll(insertions);
    if (!forward) {
        Mutable().ReplaceAll(replacements);
    }
    Journal();
    if (onlyOneAppended) {
        emit LineAppended(inserted.front());
    } else if (onlyOneReplaced) {
        emit LineReplaced(replacements.front().index);
    } else {
        emit RosterReset();
    }
}

QString UndoItemText(const RosterSession& session) {
    return session.CanUndo() ? QStringLiteral("%1を元に戻す(&Z)").arg(session.UndoName())
                             : QStringLiteral("元に戻す(&Z)");
}

QString RedoItemText(const RosterSession& session) {
    return session.CanRedo() ? QStringLiteral("%1をやり直す(&Y)").arg(session.RedoName())
                             : QStringLiteral("やり直す(&Y)");
}

QString TakeBackStep(RosterSession& session) {
    // The name is read first: after the undo, UndoName() would give the step before this one.
    const QString name = session.UndoName();
    return session.Undo() ? QStringLiteral("%1を元に戻しました。").arg(name)
                          : QStringLiteral("元に戻せる変更はありません。");
}

QString MakeStepAgain(RosterSession& session) {
    const QString name = session.RedoName();
    return session.Redo() ? QStringLiteral("%1をやり直しました。").arg(name)
                          : QStringLiteral("やり直せる変更はありません。");
}

std::size_t LineAfterRemoval(std::size_t line, const std::vector<std::size_t>& removed) {
    return line - static_cast<std::size_t>(
                      std::lower_bound(removed.begin(), removed.end(), line) - removed.begin());
}

}  // namespace tolvek
