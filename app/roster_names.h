#pragma once
// The player selector's list: the listed names of the roster, in roster order, read from the
// roster's own lines on demand. Only the lines that are not listed are recorded, so that a
// very large roster of players costs next to nothing here.

#include <QAbstractListModel>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tolvek {

class Roster;

class RosterNames : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Lists every line of `roster` that has a name; nullptr empties the list.
    void Reset(const Roster* roster);
    // Lists one more line, at the end, if it has a name. Lines are added in roster order.
    void Add(std::size_t line);
    // Runs `remove`, which takes line `line` out of the roster, and follows it: the line's entry,
    // if it is listed, leaves the list, and the later lines move up.
    void Remove(std::size_t line, const std::function<void()>& remove);
    // Runs `remove`, which takes many lines out of the roster at once, and lists the roster
    // anew: one by one, each removal would move every later entry.
    void RemoveAll(const std::function<void()>& remove);

    // The roster line entry `row` lists; none when there is no such entry.
    std::optional<std::size_t> LineAt(int row) const;
    // The entry that lists roster line `line`, which has a name.
    int RowOf(std::size_t line) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void ListLines();
    // How many unlisted lines come before roster line `line`.
    std::size_t UnlistedBefore(std::size_t line) const;
    void Note(std::size_t line);
    std::size_t LineOf(int row) const;

    const Roster* roster_ = nullptr;
    std::size_t lines_ = 0;  // roster lines looked at so far
    int rows_ = 0;           // lines listed
    // For each line that is not listed, in order, the number of listed lines before it.
    std::vector<std::uint32_t> unlisted_;
};

}  // namespace tolvek
