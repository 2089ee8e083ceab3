/*
 * Maps roster lines to the rows of a Qt list model and back without keeping a table of rows.
 * `unlisted_` is sorted, so binary searches over it give a row's line and a line's row. Listing
 * and adding extend the record at its end, while a removal cuts one line out and shifts what
 * follows. Follow() drives these updates from a session's signals. `lines_`, `rows_` and
 * `unlisted_` must change together, or rows would show the wrong lines.
 */
#include "app/roster_names.h"

#include <algorithm>
#include <utility>

#include "app/controls.h"
#include "app/cp932.h"
#include "app/roster_session.h"
#include "store/roster.h"

namespace tolvek {

void RosterNames::Reset(const Roster* roster) {
    // The reset begins before `roster_` changes, so that views let go of the old rows first.
    beginResetModel();
    roster_ = roster;
    ListLines();
    endResetModel();
}

void RosterNames::ListLines() {
    lines_ = 0;
    rows_ = 0;
    unlisted_.clear();
    if (roster_) {
        while (lines_ < roster_->Count()) {
            // Note() moves `lines_` on by one, which is what ends this loop.
            Note(lines_);
        }
    }
}

std::optional<std::size_t> RosterNames::LineAt(int row) const {
    if (row < 0 || row >= rows_) {
        return std::nullopt;
    }
    return LineOf(row);
}

int RosterNames::RowOf(std::size_t line) const {
    return static_cast<int>(line - UnlistedBefore(line));
}

std::size_t RosterNames::UnlistedBefore(std::size_t line) const {
    // The entry at j in `unlisted_` stands for line j + unlisted_[j], which grows with j.
    const auto before = std::partition_point(
        unlisted_.begin(), unlisted_.end(), [this, line](const std::uint32_t& listed) {
            // The entry's address gives its position j, so the lambda must take it by reference: a
            // copy's address would say nothing of the position.
            return static_cast<std::size_t>(&listed - unlisted_.data()) + listed < line;
        });
    return static_cast<std::size_t>(before - unlisted_.begin());
}

void RosterNames::Add(std::size_t line) {
    // A line already looked at is ignored, so a line announced twice gets one row.
    if (!roster_ || line < lines_ || line >= roster_->Count()) {
        return;
    }
    // Lines appended without being added are not listed.
    while (lines_ < line) {
        unlisted_.push_back(static_cast<std::uint32_t>(rows_));
        ++lines_;
    }
    // A line without a name takes no row, so views are told nothing, but it must still be recorded
    // to keep later rows right.
    if (!DisplayName(roster_->Line(line))) {
        Note(line);
        return;
    }
    // Qt wants the new row announced while rowCount() still gives the old count, so Note() runs
    // only after this.
    beginInsertRows({}, rows_, rows_);
    Note(line);
    endInsertRows();
}

void RosterNames::Remove(std::size_t line, const std::function<void()>& remove) {
    BeginRemove(line);
    remove();
    EndRemove();
}

void RosterNames::BeginRemove(std::size_t line) {
    // With `lookedAt` false, EndRemove() leaves the counts alone too.
    removing_ = Removal{line, roster_ && line < lines_, std::nullopt};
    if (!removing_->lookedAt) {
        return;
    }
    // An unlisted line is the one of its run in `unlisted_` at its own position.
    const std::size_t before = UnlistedBefore(line);
    if (before < unlisted_.size() && before + unlisted_[before] == line) {
        return;
    }
    removing_->row = static_cast<int>(line - before);
    beginRemoveRows({}, *removing_->row, *removing_->row);
}

void RosterNames::EndRemove() {
    const std::optional<Removal> removal = std::exchange(removing_, std::nullopt);
    if (!removal || !removal->lookedAt) {
        return;
    }
    // The search reads `unlisted_` alone, which has not changed since BeginRemove(), so it finds
    // the same place although the roster has already lost the line.
    const auto unlisted =
        unlisted_.begin() + static_cast<std::ptrdiff_t>(UnlistedBefore(removal->line));
    --lines_;
    if (!removal->row) {
        // The later entries keep their values: each moves down one position, which already makes
        // its line one less.
        unlisted_.erase(unlisted);
        return;
    }
    // The unlisted lines after it have one listed line fewer before them.
    for (auto later = unlisted; later != unlisted_.end(); ++later) {
        --*later;
    }
    --rows_;
    endRemoveRows();
}

void RosterNames::Replaced(std::size_t line) {
    if (!roster_ || line >= lines_) {
        return;  // a line not looked at yet is listed when it is
    }
    const std::size_t before = UnlistedBefore(line);
    const bool wasListed = !(before < unlisted_.size() && before + unlisted_[before] == line);
    // Gaining or losing a name changes the row count and every later entry, so the list is built
    // again.
    if (wasListed != DisplayName(roster_->Line(line)).has_value()) {
        Reset(roster_);
        return;
    }
    if (wasListed) {
        const QModelIndex entry = index(static_cast<int>(line - before));
        emit dataChanged(entry, entry);
    }
}

void RosterNames::Follow(const RosterSession& session) {
    Reset(session.Players());
    connect(&session, &RosterSession::LineAppended, this, &RosterNames::Add);
    connect(&session, &RosterSession::LinesAboutToBeRemoved, this,
            [this](const std::vector<std::size_t>& lines) {
                // Both handlers choose by the size of the same list, so each begin meets its
                // matching end.
                if (lines.size() == 1) {
                    BeginRemove(lines.front());
                } else {
                    beginResetModel();
                }
            });
    connect(&session, &RosterSession::LinesRemoved, this,
            [this](const std::vector<std::size_t>& lines) {
                if (lines.size() == 1) {
                    EndRemove();
                } else {
                    // Reset() would begin a second reset inside the one already open, so only the
                    // lines are listed again here.
                    ListLines();
                    endResetModel();
                }
            });
    connect(&session, &RosterSession::LineReplaced, this, &RosterNames::Replaced);
    connect(&session, &RosterSession::RosterReset, this,
            [this, &session] { Reset(session.Players()); });
}

void RosterNames::Note(std::size_t line) {
    if (DisplayName(roster_->Line(line))) {
        ++rows_;
    } else {
        unlisted_.push_back(static_cast<std::uint32_t>(rows_));
    }
    lines_ = line + 1;
}

std::size_t RosterNames::LineOf(int row) const {
    // Every unlisted line with at most `row` listed lines before it comes before the row's line.
    const auto skipped =
        std::upper_bound(unlisted_.begin(), unlisted_.end(), static_cast<std::uint32_t>(row)) -
        unlisted_.begin();
    return static_cast<std::size_t>(row) + static_cast<std::size_t>(skipped);
}

int RosterNames::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

QVariant RosterNames::data(const QModelIndex& index, int role) const {
    if (!roster_ || !index.isValid() || index.row() >= rows_) {
        return {};
    }
    // A row exists only for a line that had a name when it was noted, so the result is used
    // without a check.
    const std::string_view name = *DisplayName(roster_->Line(LineOf(index.row())));
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return FromCp932(name);
        case kCp932Role:
            return QByteArray(name.data(), static_cast<qsizetype>(name.size()));
        default:
            return {};
    }
}

}  // namespace tolvek
