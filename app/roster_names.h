#pragma once
// The player selector's list: the listed names of the roster, in roster order, read from the
// roster's own lines on demand so that a very large roster costs a few bytes per entry.

#include <QAbstractListModel>
#include <cstdint>
#include <vector>

namespace tolvek {

class Roster;

class RosterNames : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Lists every line of `roster` that has a name; nullptr empties the list.
    void Reset(const Roster* roster);
    // Lists one more line, at the end, if it has a name.
    void Add(std::size_t line);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const Roster* roster_ = nullptr;
    std::vector<std::uint32_t> rows_;  // roster line of each entry
};

}  // namespace tolvek
