#include "app/roster_names.h"

#include "app/controls.h"
#include "app/cp932.h"
#include "store/roster.h"

namespace tolvek {

void RosterNames::Reset(const Roster* roster) {
    beginResetModel();
    roster_ = roster;
    rows_.clear();
    if (roster_) {
        const auto& lines = roster_->Lines().Lines();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (DisplayName(lines[i])) {
                rows_.push_back(static_cast<std::uint32_t>(i));
            }
        }
    }
    endResetModel();
}

void RosterNames::Add(std::size_t line) {
    if (!roster_ || !DisplayName(roster_->Lines()[line])) {
        return;
    }
    const int row = static_cast<int>(rows_.size());
    beginInsertRows({}, row, row);
    rows_.push_back(static_cast<std::uint32_t>(line));
    endInsertRows();
}

int RosterNames::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant RosterNames::data(const QModelIndex& index, int role) const {
    if (!roster_ || !index.isValid() || index.row() >= static_cast<int>(rows_.size())) {
        return {};
    }
    const std::string_view name = *DisplayName(roster_->Lines()[rows_[index.row()]]);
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
