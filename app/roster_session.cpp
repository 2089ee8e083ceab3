#include "app/roster_session.h"

#include <algorithm>

#include "common/file_error.h"
#include "store/session_files.h"

namespace tolvek {

RosterSession::RosterSession(SessionFiles& files, QObject* parent)
    : QObject(parent), files_(files) {}

const Roster* RosterSession::Players() const {
    return released_ ? nullptr : files_.RosterList();
}

Roster& RosterSession::Mutable() {
    return *files_.RosterList();
}

void RosterSession::Journal() {
    const std::optional<FileError> error = files_.JournalChanges();
    if (error && !journalFailed_) {
        journalFailed_ = true;
        emit JournalFailed(QString::fromUtf8(error->Report()));
    }
}

std::size_t RosterSession::Append(std::string_view line) {
    const std::size_t index = Mutable().Append(line);
    Journal();
    emit LineAppended(index);
    return index;
}

void RosterSession::Remove(std::vector<std::size_t> lines) {
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    if (lines.empty()) {
        return;
    }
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
    Mutable().Replace(line, text);
    Journal();
    emit LineReplaced(line);
}

void RosterSession::Import(const ImportEdits& edits) {
    ApplyImport(Mutable(), edits);
    Journal();
    emit RosterReset();
}

void RosterSession::Reread() {
    emit RosterReset();
}

void RosterSession::Release() {
    released_ = true;
    emit RosterReset();
}

std::size_t LineAfterRemoval(std::size_t line, const std::vector<std::size_t>& removed) {
    return line - static_cast<std::size_t>(
                      std::lower_bound(removed.begin(), removed.end(), line) - removed.begin());
}

}  // namespace tolvek
