#pragma once
// The player list: every stored player at once, one row per roster line that names a player,
// in file order until a column head is clicked. A filter box narrows the rows to names that
// contain what is typed. The rows are read from the roster's own lines as they are shown, and
// follow every change of the roster.

#include <QAbstractTableModel>
#include <QList>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/player_csv.h"
#include "store/player_list.h"

class QAction;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;

namespace tolvek {

class Announcer;
class PlayerCommands;
class Roster;
class RosterSession;

class PlayerListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Lists `session`'s roster and follows every change the session makes to it.
    void Follow(const RosterSession& session);
    // Lists the roster anew, keeping the order and the filter; nullptr empties the list.
    void Reset(const Roster* roster);
    // Narrows the rows to names containing `text`; empty shows every player.
    void SetFilter(const QString& text);

    // Following the roster: line `line` was added at the end, removed, or given new text.
    void LineAppended(std::size_t line);
    // Lines `lines` (ascending) were removed at once.
    void LinesRemoved(const std::vector<std::size_t>& lines);
    void LineReplaced(std::size_t line);

    // The roster line a row shows.
    std::size_t LineAt(int row) const { return shown_.at(static_cast<std::size_t>(row)); }
    // The row that shows a roster line; none when it is not shown.
    std::optional<int> RowOf(std::size_t line) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A column below 0 is the file's order.
    void sort(int column, Qt::SortOrder order) override;

private:
    std::optional<PlayerOrder> Order() const;
    bool Matches(std::uint32_t line) const;
    // Where `line` goes among `lines`, which are in the shown order.
    std::size_t PositionIn(const std::vector<std::uint32_t>& lines, std::uint32_t line) const;
    void Insert(std::uint32_t line);
    void Take(std::uint32_t line);
    void Rebuild();

    const Roster* roster_ = nullptr;
    std::optional<PlayerColumn> column_;
    bool descending_ = false;
    std::vector<std::uint32_t> ordered_;  // every listed line, in the shown order
    std::vector<std::uint32_t> shown_;    // those whose names contain the filter
    std::string filter_;                  // CP932
    bool filterMatchesNothing_ = false;   // the filter holds a character no name can hold
};

class PlayerListWindow : public QWidget {
public:
    // A window of its own over `parent`, listing `session`'s roster; `commands` runs what
    // reads or writes the main window's boxes.
    PlayerListWindow(QWidget* parent, RosterSession& session, PlayerCommands& commands);

    QLineEdit* Filter;
    QTableView* Table;
    PlayerListModel* Model;

    // The roster lines of the selected rows, in the shown order.
    std::vector<std::size_t> SelectedLines() const;
    void RecallCurrent();
    void DeleteSelected();
    void OverwriteCurrent();
    // Compares the selected players (or the current one) in a chart of their abilities.
    void CompareSelected();
    QPushButton* CompareButton;

    // The CSV commands (player_csv_commands.cpp): the file dialogs, then writing the shown rows
    // in the shown order, or reading players into the roster.
    void ExportCsv();
    void ImportCsv();
    bool WriteCsv(const QString& path, CsvEncoding encoding);
    void ReadCsv(const QString& path);
    QPushButton* ExportButton;
    QPushButton* ImportButton;

    // Writes the window's place into the settings file.
    void SavePlacement();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Building the window, in this order.
    QLabel* CreateFilter();
    void CreateTable();
    void CreateButtons();
    void LayOut(QLabel* filterLabel);
    void AddCloseCommand();
    void ConnectFilter();
    void ConnectTable();
    void CreateCompareCommand();

    void ApplyPlacement();
    void ShowMenu(const QPoint& position);
    void AnnounceCount();
    void ReportCurrentRow();
    void AddSortCommands();
    void AddSortMenu(QMenu* menu);
    void SortBy(int column);
    void ShowSortState(bool announce);
    void TellEncodingChoice(QFileDialog& dialog);
    // Undo and redo of roster changes: keys on the table, and the context menu's items.
    void AddHistoryKeys();
    void AddHistoryItems(QMenu* menu);
    void UndoStep();
    void RedoStep();

    RosterSession& session_;
    PlayerCommands& commands_;
    Announcer* announcer_;
    QTimer* filterPause_;  // the count is spoken once typing in the filter pauses
    QAction* compareCommand_;
    QList<QAction*> sortCommands_;  // by each column, in the heads' order
};

}  // namespace tolvek
