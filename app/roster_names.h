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
class RosterSession;

class RosterNames : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Lists `session`'s roster and follows every change the session makes to it.
    void Follow(const RosterSession& session);

    // Lists every line of `roster` that has a name; nullptr empties the list.
    void Reset(const Roster* roster);
    // Lists one more line, at the end, if it has a name. Lines are added in roster order.
    void Add(std::size_t line);
    // Runs `remove`, which takes line `line` out of the roster, and follows it: the line's entry,
    // if it is listed, leaves the list, and the later lines move up.
    void Remove(std::size_t line, const std::function<void()>& remove);
    // Line `line` now has new text: its entry shows it, or the list follows a line that gained
    // or lost its name.
    void Replaced(std::size_t line);

    // The roster line entry `row` lists; none when there is no such entry.
    std::optional<std::size_t> LineAt(int row) const;
    // The entry that lists roster line `line`, which has a name.
    int RowOf(std::size_t line) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    // The two halves of Remove(): before the line goes (the rows are still as listed), after.
    void BeginRemove(std::size_t line);
    void EndRemove();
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
    // The line being removed between BeginRemove() and EndRemove(), and its row if listed.
    struct Removal {
        std::size_t line = 0;
        bool lookedAt = false;  // a line not looked at yet has no entry
        std::optional<int> row;
    };
    std::optional<Removal> removing_;
};

}  // namespace tolvek
