/*
 * Shows the roster's players in a table that can be sorted and filtered, and turns keys, clicks
 * and menu items into commands on the chosen rows. The model holds line numbers, not player text:
 * one list has the listed players in order, the other the part of it that passes the filter, and
 * cells are read from the roster when asked for. The session's signals report lines that come, go
 * or change, and the model edits both lists to match. The window maps rows back to line numbers
 * for PlayerCommands, and sends undo and redo to the session.
 */
#include "app/player_list_window.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/accessibility.h"
#include "app/context_menu_keys.h"
#include "app/controls.h"
#include "app/cp932.h"
#include "app/player_commands.h"
#include "app/roster_session.h"
#include "app/type_text.h"
#include "calc/player_type.h"
#include "common/integer.h"
#include "store/roster.h"
#include "store/window_settings.h"

namespace tolvek {
namespace {

// The client size the list opens with when the settings file keeps none.
constexpr int kDefaultWidth = 560;
constexpr int kDefaultHeight = 360;

// How long typing in the filter must pause before the count is spoken.
constexpr int kFilterPauseMs = 700;

// What a row whose line is going shows while it goes: no line, so nothing.
constexpr std::uint32_t kNoLine = 0xFFFFFFFF;

// A null from AbilityField sends the column on to the switch. What the switch does not name falls
// to the total, worked out from the fields at each call, so a new column needs its own case.
QString CellText(const PlayerFields& fields, PlayerColumn column) {
    if (const std::string* ability = AbilityField(fields, column)) {
        return FromCp932(*ability);
    }
    switch (column) {
        case PlayerColumn::Name:
            return FromCp932(fields.name);
        case PlayerColumn::Type:
            return TypeText(fields.type);
        default:
            return QString::fromStdString(DecimalText(PlayerTotal(fields)));
    }
}

}  // namespace

// --- The rows ---------------------------------------------------------------------------------

std::optional<PlayerOrder> PlayerListModel::Order() const {
    // None stands for file order, which the callers keep by comparing bare line numbers.
    if (!roster_ || !column_) {
        return std::nullopt;
    }
    return PlayerOrder(*roster_, *column_, descending_);
}

// The filter's test for a single line; it has to agree with LinesNaming, which picks the rows when
// a whole list is filtered. The flag is tested first because filter_ then holds a conversion that
// did not keep the typed text.
bool PlayerListModel::Matches(std::uint32_t line) const {
    if (filterMatchesNothing_) {
        return false;
    }
    const std::optional<std::string_view> name = DisplayName(roster_->Line(line));
    return name && NameContains(*name, filter_);
}

// Emits nothing, so it must run inside a model reset. ordered_ is settled first because shown_ is
// picked from it and takes over its order. With no sort column the lines stay as ListedLines gives
// them, and PositionIn then relies on their rising.
void PlayerListModel::Rebuild() {
    if (!roster_) {
        ordered_.clear();
        shown_.clear();
        return;
    }
    ordered_ = ListedLines(*roster_);
    if (const std::optional<PlayerOrder> order = Order()) {
        order->Sort(ordered_);
    }
    if (filterMatchesNothing_) {
        shown_.clear();
    } else if (filter_.empty()) {
        shown_ = ordered_;
    } else {
        shown_ = LinesNaming(*roster_, ordered_, filter_);
    }
}

// Call it once: a second call would connect each signal twice, and an appended line would be
// inserted two times. The roster pointer is fetched again on RosterReset, as the session may hold
// another roster by then.
void PlayerListModel::Follow(const RosterSession& session) {
    Reset(session.Players());
    connect(&session, &RosterSession::LineAppended, this, &PlayerListModel::LineAppended);
    connect(&session, &RosterSession::LinesRemoved, this, &PlayerListModel::LinesRemoved);
    connect(&session, &RosterSession::LineReplaced, this, &PlayerListModel::LineReplaced);
    connect(&session, &RosterSession::RosterReset, this,
            [this, &session] { Reset(session.Players()); });
}

// The pointer changes inside the reset, so no view reads the new roster through old rows. Filter
// and sort column survive; the selection and the current row do not, as a reset makes a view drop
// them. A null roster leaves an empty list.
void PlayerListModel::Reset(const Roster* roster) {
    beginResetModel();
    roster_ = roster;
    Rebuild();
    endResetModel();
}

void PlayerListModel::SetFilter(const QString& text) {
    const std::optional<std::string> exact = ToExactCp932(text);
    const std::string filter = exact ? *exact : ToCp932(text);
    const bool nothing = !exact;  // a character that no stored name can hold
    // An unchanged filter must not reset the model, which would lose the selection. The flag is
    // compared too, because the fallback conversion of an unusable text can equal the bytes of a
    // usable one.
    if (filter == filter_ && nothing == filterMatchesNothing_) {
        return;
    }
    // Typing on narrows what is shown already; anything else looks at every player again.
    const bool narrowing = !filterMatchesNothing_ && NameContains(filter, filter_);
    beginResetModel();
    filter_ = filter;
    filterMatchesNothing_ = nothing;
    if (!roster_ || nothing) {
        shown_.clear();
    } else if (filter_.empty()) {
        shown_ = ordered_;
    } else {
        shown_ = LinesNaming(*roster_, narrowing ? shown_ : ordered_, filter_);
    }
    endResetModel();
}

std::size_t PlayerListModel::PositionIn(const std::vector<std::uint32_t>& lines,
                                        std::uint32_t line) const {
    if (const std::optional<PlayerOrder> order = Order()) {
        return order->PositionOf(lines, line);
    }
    return static_cast<std::size_t>(std::lower_bound(lines.begin(), lines.end(), line) -
                                    lines.begin());
}

// ordered_ takes the line even when the filter hides it, so that clearing the filter finds it. The
// view counts shown rows alone, so the row comes from shown_, and beginInsertRows has to come
// before that list changes.
void PlayerListModel::Insert(std::uint32_t line) {
    ordered_.insert(ordered_.begin() + static_cast<std::ptrdiff_t>(PositionIn(ordered_, line)),
                    line);
    if (!Matches(line)) {
        return;
    }
    const std::size_t row = PositionIn(shown_, line);
    beginInsertRows({}, static_cast<int>(row), static_cast<int>(row));
    shown_.insert(shown_.begin() + static_cast<std::ptrdiff_t>(row), line);
    endInsertRows();
}

// Looks the line up by value, not with PositionIn: LineReplaced calls this after the cells have
// changed, when the line may no longer stand where the order would put it. A line in neither list
// is passed over.
void PlayerListModel::Take(std::uint32_t line) {
    if (const auto at = std::find(ordered_.begin(), ordered_.end(), line); at != ordered_.end()) {
        ordered_.erase(at);
    }
    if (const std::optional<int> row = RowOf(line)) {
        beginRemoveRows({}, *row, *row);
        shown_.erase(shown_.begin() + *row);
        endRemoveRows();
    }
}

void PlayerListModel::LineAppended(std::size_t line) {
    if (roster_ && line < roster_->Count() && IsListed(roster_->Line(line))) {
        Insert(static_cast<std::uint32_t>(line));
    }
}

// lines holds the numbers from before the removal and must rise, as binary_search needs it. The
// lines left move up: when 1 and 3 go, 2 becomes 1 and 4 becomes 2.
void PlayerListModel::LinesRemoved(const std::vector<std::size_t>& lines) {
    if (!roster_ || lines.empty()) {
        return;
    }
    const auto removed = [&lines](std::uint32_t line) {
        return std::binary_search(lines.begin(), lines.end(), line);
    };
    const auto moved = [&lines](std::uint32_t line) {
        return static_cast<std::uint32_t>(LineAfterRemoval(line, lines));
    };
    // Erasing comes before renumbering, because a new number can equal a removed one: with 1 and 3
    // gone, the old 2 becomes 1 and would be erased by mistake.
    std::erase_if(ordered_, removed);
    for (std::uint32_t& line : ordered_) {
        line = moved(line);
    }
    // The kept rows read their lines' new places at once, the rows that go read nothing; then
    // the rows go, each run of neighbours at once, from the last up.
    std::vector<std::size_t> going;
    for (std::size_t row = 0; row < shown_.size(); ++row) {
        if (removed(shown_[row])) {
            // data() finds kNoLine past the roster's end and returns nothing, so a view that asks
            // while the removal is under way does not see another player in this row.
            shown_[row] = kNoLine;
            going.push_back(row);
        } else {
            shown_[row] = moved(shown_[row]);
        }
    }
    // going rises, so runs are taken from its end and the smaller row numbers stay right. For rows
    // 2, 3 and 7, the first pass removes 7; the second steps begin back to row 2 and removes 2 and
    // 3 in one call.
    for (std::size_t end = going.size(); end > 0;) {
        std::size_t begin = end - 1;
        while (begin > 0 && going[begin - 1] + 1 == going[begin]) {
            --begin;
        }
        beginRemoveRows({}, static_cast<int>(going[begin]), static_cast<int>(going[end - 1]));
        shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(going[begin]),
                     shown_.begin() + static_cast<std::ptrdiff_t>(going[end - 1] + 1));
        endRemoveRows();
        end = begin;
    }
}

void PlayerListModel::LineReplaced(std::size_t line) {
    if (!roster_) {
        return;
    }
    const auto replaced = static_cast<std::uint32_t>(line);
    const std::optional<int> row = RowOf(line);
    if (!row || line >= roster_->Count() || !IsListed(roster_->Line(line)) || !Matches(replaced)) {
        // It comes into the shown rows or leaves them.
        Take(replaced);
        // Sorts out the cases by itself: a line no longer listed stays out, one that the filter
        // hides goes into ordered_ alone, and one that now passes gets a row.
        LineAppended(line);
        return;
    }
    // Its cells, and so its place in the order, may have changed. The row moves rather than
    // going and coming back, so that the current row and the selection stay on its player and
    // a command on the current row acts on the same player afterwards.
    std::erase(ordered_, replaced);
    // The line was taken out first because its new cells may not fit its old place, and PositionIn
    // needs a sorted list.
    ordered_.insert(ordered_.begin() + static_cast<std::ptrdiff_t>(PositionIn(ordered_, replaced)),
                    replaced);
    std::vector<std::uint32_t> others = shown_;
    others.erase(others.begin() + *row);
    const int to = static_cast<int>(PositionIn(others, replaced));
    // to is the final index, counted without the row itself. Moving A behind C in A, B, C, D gives
    // 2 among B, C, D, and beginMoveRows is told 3. Qt refuses a move onto the row's own place, so
    // that case is left out.
    if (to != *row) {
        // A destination below the row counts the row itself, still in place.
        beginMoveRows({}, *row, *row, {}, to > *row ? to + 1 : to);
        others.insert(others.begin() + to, replaced);
        shown_ = std::move(others);
        endMoveRows();
    }
    // Sent even when the row stayed, since its cells may differ, and after the move, when to is
    // its row.
    emit dataChanged(index(to, 0), index(to, kPlayerColumnCount - 1));
}

std::optional<int> PlayerListModel::RowOf(std::size_t line) const {
    const auto at = std::find(shown_.begin(), shown_.end(), line);
    if (at == shown_.end()) {
        return std::nullopt;
    }
    return static_cast<int>(at - shown_.begin());
}

int PlayerListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int PlayerListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kPlayerColumnCount;
}

QVariant PlayerListModel::data(const QModelIndex& index, int role) const {
    if (!roster_ || !index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const auto column = static_cast<PlayerColumn>(index.column());
    if (role == Qt::TextAlignmentRole) {
        const bool number = column != PlayerColumn::Name && column != PlayerColumn::Type;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole) {
        return {};
    }
    const std::size_t line = LineAt(index.row());
    if (line >= roster_->Count()) {
        return {};
    }
    const QString text = CellText(ListedFields(roster_->Line(line)), column);
    if (role == Qt::AccessibleTextRole) {
        // A row read aloud says what each number is: "ミ 40", not a row of bare numbers.
        return headerData(index.column(), Qt::Horizontal, role).toString() + QLatin1Char(' ') +
               text;
    }
    return text;
}

QVariant PlayerListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kPlayerColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return FromCp932(kPlayerColumnHeads[section]);
    }
    return {};
}

// A layout change, not a reset, so that views can carry the selection and the current row over. A
// column outside the table, such as the -1 that CreateTable sets, brings file order back.
void PlayerListModel::sort(int column, Qt::SortOrder order) {
    if (!roster_) {
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::uint32_t> lines;
    lines.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before) {
        // The lines are noted before anything is sorted; afterwards the same row numbers can stand
        // for other players.
        lines.push_back(shown_[static_cast<std::size_t>(index.row())]);
    }
    if (column < 0 || column >= kPlayerColumnCount) {
        column_.reset();
        descending_ = false;
        std::sort(ordered_.begin(), ordered_.end());
    } else {
        column_ = static_cast<PlayerColumn>(column);
        descending_ = order == Qt::DescendingOrder;
        Order()->Sort(ordered_);
    }
    shown_ = filter_.empty() && !filterMatchesNothing_ ? ordered_
             : filterMatchesNothing_                   ? std::vector<std::uint32_t>()
                                                       : LinesNaming(*roster_, ordered_, filter_);
    // The selection and the current row stay on the same players.
    QModelIndexList after;
    if (!before.isEmpty()) {
        std::vector<int> rowOfLine(roster_->Count(), -1);
        for (std::size_t row = 0; row < shown_.size(); ++row) {
            rowOfLine[shown_[row]] = static_cast<int>(row);
        }
        for (qsizetype i = 0; i < before.size(); ++i) {
            after.push_back(
                index(rowOfLine[lines[static_cast<std::size_t>(i)]], before[i].column()));
        }
    }
    // The two lists match entry by entry. This has to run between the two layout signals, or views
    // are left with indexes to the wrong rows.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// --- The window -------------------------------------------------------------------------------

PlayerListWindow::PlayerListWindow(QWidget* parent, RosterSession& session,
                                   PlayerCommands& commands)
    : QWidget(parent, Qt::Window), session_(session), commands_(commands) {
    // The order of these calls counts. CreateCompareCommand comes before LayOut, which places its
    // button; the announcer exists before the filter and the table are connected to slots that
    // speak; and Follow comes once the table is in place.
    setObjectName(QStringLiteral("PlayerList"));
    setWindowTitle(QStringLiteral("選手一覧"));
    QLabel* filterLabel = CreateFilter();
    CreateTable();
    CreateButtons();
    CreateCompareCommand();
    LayOut(filterLabel);
    AddCloseCommand();
    announcer_ = new Announcer(this);
    ConnectFilter();
    ConnectTable();
    Model->Follow(session);
    ApplyPlacement();
    Filter->setFocus();
}

QLabel* PlayerListWindow::CreateFilter() {
    Filter = new QLineEdit(this);
    Filter->setObjectName(QStringLiteral("Filter"));
    Filter->setPlaceholderText(QStringLiteral("名前の一部"));
    Filter->setClearButtonEnabled(true);
    auto* filterLabel = new QLabel(QStringLiteral("絞り込み(&F):"), this);
    filterLabel->setBuddy(Filter);
    // Spoken for the box in place of its own name: the full name, not "絞り込み(F):".
    NameCaptionedBox(filterLabel, Filter, QStringLiteral("名前で絞り込み"));
    return filterLabel;
}

void PlayerListWindow::CreateTable() {
    Model = new PlayerListModel(this);
    Table = new QTableView(this);
    Table->setObjectName(QStringLiteral("Table"));
    Table->setAccessibleName(QStringLiteral("選手一覧"));
    Table->setModel(Model);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setTabKeyNavigation(false);  // Tab leaves the table, as in every other list
    Table->setWordWrap(false);
    Table->verticalHeader()->hide();
    // File order until a head is clicked; each click on the same head reverses.
    Table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    Table->horizontalHeader()->setSortIndicatorShown(true);
    // Sorts at once by the indicator, which is why the indicator was set to -1 before: otherwise
    // the list could open sorted by a column.
    Table->setSortingEnabled(true);
    Table->horizontalHeader()->setStretchLastSection(false);
    Table->horizontalHeader()->resizeSection(0, 140);
    Table->horizontalHeader()->resizeSection(1, 130);
    for (int column = 2; column < kPlayerColumnCount; ++column) {
        Table->horizontalHeader()->resizeSection(column, 48);
    }
}

void PlayerListWindow::CreateButtons() {
    ExportButton = new QPushButton(QStringLiteral("CSV に書き出す(&E)..."), this);
    ExportButton->setObjectName(QStringLiteral("ExportButton"));
    ExportButton->setAccessibleDescription(
        QStringLiteral("表示している行を表示している順に書き出します"));
    ImportButton = new QPushButton(QStringLiteral("CSV から読み込む(&I)..."), this);
    ImportButton->setObjectName(QStringLiteral("ImportButton"));
    for (QPushButton* button : {ExportButton, ImportButton}) {
        button->setAutoDefault(false);  // Enter in the table recalls; it presses no button
    }
    connect(ExportButton, &QPushButton::clicked, this, &PlayerListWindow::ExportCsv);
    connect(ImportButton, &QPushButton::clicked, this, &PlayerListWindow::ImportCsv);
}

void PlayerListWindow::LayOut(QLabel* filterLabel) {
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(Filter, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CompareButton);
    buttons->addStretch(1);
    buttons->addWidget(ExportButton);
    buttons->addWidget(ImportButton);
    auto* page = new QVBoxLayout(this);
    page->addLayout(filterRow);
    page->addWidget(Table, 1);
    page->addLayout(buttons);
    // Each call puts the second widget behind the first, so the pairs must run as a chain. Without
    // them Tab would follow creation order, where CompareButton comes last.
    setTabOrder(Filter, Table);
    setTabOrder(Table, CompareButton);
    setTabOrder(CompareButton, ExportButton);
    setTabOrder(ExportButton, ImportButton);
}

void PlayerListWindow::AddCloseCommand() {
    // Escape closes the list, from the filter or the rows, as it closes every tool window.
    auto* close = new QAction(this);
    close->setObjectName(QStringLiteral("CloseList"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
}

void PlayerListWindow::ConnectFilter() {
    // Digits match whether typed half-width or committed full-width by an input method.
    TakeDigitsHalfWidth(Filter);
    // textChanged, not key events: text the input method commits changes the box too.
    connect(Filter, &QLineEdit::textChanged, Model, &PlayerListModel::SetFilter);
    filterPause_ = new QTimer(this);
    filterPause_->setSingleShot(true);
    filterPause_->setInterval(kFilterPauseMs);
    // Starting a running timer begins the wait anew, so the count is spoken once: keys at 0, 300
    // and 600 ms lead to one announcement at about 1300 ms. qOverload picks the start that takes
    // no argument.
    connect(Filter, &QLineEdit::textChanged, filterPause_, qOverload<>(&QTimer::start));
    connect(filterPause_, &QTimer::timeout, this, &PlayerListWindow::AnnounceCount);
}

void PlayerListWindow::ConnectTable() {
    connect(Table, &QAbstractItemView::doubleClicked, this, [this] { RecallCurrent(); });
    Table->installEventFilter(this);
    Filter->installEventFilter(this);
    Table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Table, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        ShowMenu(Table->viewport()->mapFrom(Table, position));
    });
    new ContextMenuKeys(Table, [this] {
        const QRect cell = Table->visualRect(Table->currentIndex());
        ShowMenu(cell.isValid() ? cell.bottomLeft() : QPoint(0, 0));
    });

    // Whichever way a sort comes (a head clicked, the menu), the head tells its state and the
    // new order is spoken.
    connect(Table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this] { ShowSortState(true); });
    ShowSortState(false);
    AddSortCommands();
    AddHistoryKeys();
}

// selectedRows need not come in row order, so the rows are sorted: the commands get the players as
// the table shows them. Under a sort column the line numbers need not rise, and a command that
// needs them rising has to sort them itself.
std::vector<std::size_t> PlayerListWindow::SelectedLines() const {
    QModelIndexList rows = Table->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<std::size_t> lines;
    for (const QModelIndex& row : rows) {
        lines.push_back(Model->LineAt(row.row()));
    }
    return lines;
}

void PlayerListWindow::RecallCurrent() {
    const QModelIndex current = Table->currentIndex();
    if (current.isValid()) {
        commands_.RecallLine(Model->LineAt(current.row()));
    }
}

// The selection wins; the current row stands in when nothing is selected, as after Ctrl and a
// click have taken its selection away.
void PlayerListWindow::DeleteSelected() {
    std::vector<std::size_t> lines = SelectedLines();
    if (lines.empty() && Table->currentIndex().isValid()) {
        lines.push_back(Model->LineAt(Table->currentIndex().row()));
    }
    commands_.DeletePlayers(lines, this);
}

void PlayerListWindow::OverwriteCurrent() {
    const QModelIndex current = Table->currentIndex();
    if (!current.isValid()) {
        return;
    }
    const std::size_t line = Model->LineAt(current.row());
    const std::string_view text = session_.Players()->Line(line);
    // The name is copied into a string of its own because text is a view, and OverwriteLine is
    // about to write the line it came from. The player's own name is passed, so that only type and
    // abilities are replaced.
    commands_.OverwriteLine(line, std::string(DisplayName(text).value_or("")));
}

// 比較: a command of the window (Ctrl+Enter, anywhere in it), its button and the context menu.
void PlayerListWindow::CreateCompareCommand() {
    compareCommand_ = new QAction(QStringLiteral("比較(&K)"), this);
    compareCommand_->setObjectName(QStringLiteral("CompareK1"));
    compareCommand_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    compareCommand_->setShortcutContext(Qt::WindowShortcut);
    connect(compareCommand_, &QAction::triggered, this, &PlayerListWindow::CompareSelected);
    addAction(compareCommand_);
    CompareButton = new QPushButton(QStringLiteral("比較(&K)"), this);
    CompareButton->setObjectName(QStringLiteral("CompareButton"));
    CompareButton->setAccessibleDescription(
        QStringLiteral("選んだ選手 (6 人まで) の能力を図と表で比べます"));
    CompareButton->setAutoDefault(false);
    connect(CompareButton, &QPushButton::clicked, this, &PlayerListWindow::CompareSelected);
}

void PlayerListWindow::CompareSelected() {
    std::vector<std::size_t> lines = SelectedLines();
    if (lines.empty() && Table->currentIndex().isValid()) {
        lines.push_back(Model->LineAt(Table->currentIndex().row()));
    }
    if (!lines.empty()) {
        commands_.ComparePlayers(lines);
    }
}

void PlayerListWindow::AnnounceCount() {
    const int rows = Model->rowCount();
    announcer_->Announce(rows == 0 ? QStringLiteral("該当なし") : QStringLiteral("%1 人").arg(rows));
}

// The keyboard's way to what a click on a head does: one command per column, Ctrl and the
// column's number in the heads' order, also in the context menu; the column the rows are sorted
// by reverses.
void PlayerListWindow::AddSortCommands() {
    for (int column = 0; column < kPlayerColumnCount; ++column) {
        auto* command = new QAction(QStringLiteral("%1(&%2)")
                                        .arg(FromCp932(kPlayerColumnHeads[column]))
                                        .arg(column + 1),
                                    this);
        command->setObjectName(QStringLiteral("SortBy%1").arg(column));
        // Column 0 gets Ctrl+1, column 2 Ctrl+3. This counts on the digit keys following one
        // another from Key_1 to Key_9, so a tenth column would need another key.
        command->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + column)));
        command->setShortcutContext(Qt::WindowShortcut);
        connect(command, &QAction::triggered, this, [this, column] { SortBy(column); });
        addAction(command);
        sortCommands_.push_back(command);
    }
}

void PlayerListWindow::AddSortMenu(QMenu* menu) {
    QMenu* sort = menu->addMenu(QStringLiteral("並べ替え(&O)"));
    sort->setObjectName(QStringLiteral("SortO1"));
    // The menu shares the window's actions and does not own them, so they survive when it deletes
    // itself on closing.
    sort->addActions(sortCommands_);
}

// Goes through the table's own sorting, so the head's indicator moves and ShowSortState is told.
// The same column switches from ascending to descending and back; another column starts ascending.
void PlayerListWindow::SortBy(int column) {
    const QHeaderView* head = Table->horizontalHeader();
    const bool again = head->sortIndicatorSection() == column;
    Table->sortByColumn(column, again && head->sortIndicatorOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder);
}

void PlayerListWindow::ShowSortState(bool announce) {
    QHeaderView* head = Table->horizontalHeader();
    const int column = head->sortIndicatorSection();
    if (column < 0 || column >= kPlayerColumnCount) {
        head->setAccessibleDescription(QStringLiteral("ファイルの順"));
        return;
    }
    const QString order = QStringLiteral("%1 の%2")
                              .arg(FromCp932(kPlayerColumnHeads[column]),
                                   head->sortIndicatorOrder() == Qt::DescendingOrder
                                       ? QStringLiteral("降順")
                                       : QStringLiteral("昇順"));
    head->setAccessibleDescription(order + QStringLiteral("で並んでいます"));
    if (announce) {
        announcer_->Announce(order + QStringLiteral("で並べ替えました"));
    }
}

void PlayerListWindow::ShowMenu(const QPoint& position) {
    if (QApplication::activePopupWidget() != nullptr) {
        return;  // a platform that turns the Menu key into a request of its own asks again
    }
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool current = Table->currentIndex().isValid();
    const std::size_t selected = Table->selectionModel()->selectedRows().size();
    QAction* recall =
        menu->addAction(QStringLiteral("呼び出す(&R)"), this, &PlayerListWindow::RecallCurrent);
    recall->setObjectName(QStringLiteral("RecallR1"));
    recall->setEnabled(current);
    QAction* remove =
        menu->addAction(QStringLiteral("選手を削除(&D)"), this, &PlayerListWindow::DeleteSelected);
    remove->setObjectName(QStringLiteral("DeletePlayerD1"));
    remove->setEnabled(selected > 0 || current);
    QAction* overwrite = menu->addAction(QStringLiteral("能力を上書き保存(&U)"), this,
                                         &PlayerListWindow::OverwriteCurrent);
    overwrite->setObjectName(QStringLiteral("OverwriteU1"));
    // Overwriting takes the current row alone, so it is not offered while several rows are
    // selected, when the target would be unclear.
    overwrite->setEnabled(current && selected <= 1);
    QAction* compare =
        menu->addAction(compareCommand_->text(), this, &PlayerListWindow::CompareSelected);
    compare->setObjectName(compareCommand_->objectName());
    compare->setEnabled(selected > 0 || current);
    AddSortMenu(menu);
    AddHistoryItems(menu);
    menu->popup(Table->viewport()->mapToGlobal(position));
}

// --- Undo and redo ----------------------------------------------------------------------------

void PlayerListWindow::AddHistoryKeys() {
    // On the table alone: in the filter box the same keys undo and redo its text. The keys stay
    // live when there is nothing to take, so that the reason can be spoken.
    const auto addKeys = [this](const QList<QKeySequence>& keys, void (PlayerListWindow::*run)()) {
        auto* command = new QAction(Table);
        command->setShortcuts(keys);
        command->setShortcutContext(Qt::WidgetShortcut);
        connect(command, &QAction::triggered, this, run);
        Table->addAction(command);
    };
    addKeys({QKeySequence(Qt::CTRL | Qt::Key_Z)}, &PlayerListWindow::UndoStep);
    addKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
            &PlayerListWindow::RedoStep);
}

// Built with each menu, so text and state fit the session at that moment. Unlike the keys, these
// items are disabled when there is no step.
void PlayerListWindow::AddHistoryItems(QMenu* menu) {
    menu->addSeparator();
    QAction* undo = menu->addAction(UndoItemText(session_), this, &PlayerListWindow::UndoStep);
    undo->setObjectName(QStringLiteral("UndoZ1"));
    undo->setEnabled(session_.CanUndo());
    QAction* redo = menu->addAction(RedoItemText(session_), this, &PlayerListWindow::RedoStep);
    redo->setObjectName(QStringLiteral("RedoY1"));
    redo->setEnabled(session_.CanRedo());
}

// TakeBackStep returns the words to speak. The table is not touched here: the model hears of
// changes from the session.
void PlayerListWindow::UndoStep() {
    announcer_->Announce(TakeBackStep(session_));
}

void PlayerListWindow::RedoStep() {
    announcer_->Announce(MakeStepAgain(session_));
}

// Sees the events of the table and the filter before they do; returning true keeps an event from
// them. A FocusIn is passed on, since the table must still handle it.
bool PlayerListWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Table && event->type() == QEvent::FocusIn) {
        // After the table itself has been told focused (Qt tells it once the focus is in).
        QMetaObject::invokeMethod(this, &PlayerListWindow::ReportCurrentRow, Qt::QueuedConnection);
    }
    if (event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the keypad carries KeypadModifier, so that one is ignored. Ctrl+Enter is not plain
    // and is left to the compare command.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (watched == Filter && plain && key->key() == Qt::Key_Down) {
        // From the filter straight into the rows it left.
        Table->setFocus();
        // A changed filter resets the model and leaves no current row, so the first match is
        // chosen; a row that is still current is kept.
        if (!Table->currentIndex().isValid() && Model->rowCount() > 0) {
            Table->setCurrentIndex(Model->index(0, 0));
        }
        return true;
    }
    if (watched == Table && plain &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        RecallCurrent();
        return true;
    }
    if (watched == Table && plain && key->key() == Qt::Key_Delete) {
        DeleteSelected();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PlayerListWindow::ReportCurrentRow() {
    // Qt tells a screen reader only of the table when the focus enters it; the current cell
    // is told when it changes, so coming back to a row spoke nothing of it.
    const QModelIndex current = Table->currentIndex();
    // The call was queued, so the focus may have left the table or the row may have gone since.
    if (!QAccessible::isActive() || !Table->hasFocus() || !current.isValid()) {
        return;
    }
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(Table);
    QAccessibleTableInterface* cells = table ? table->tableInterface() : nullptr;
    QAccessibleInterface* cell = cells ? cells->cellAt(current.row(), current.column()) : nullptr;
    if (cell == nullptr) {
        return;
    }
    // Cells are not widgets, so the event names the table and gives the cell as a child index.
    QAccessibleEvent focus(Table, QAccessible::Focus);
    focus.setChild(table->indexOfChild(cell));
    QAccessible::updateAccessibility(&focus);
}

void PlayerListWindow::ApplyPlacement() {
    // Set first, because width() and height() stand in below for a stored size that is missing.
    resize(kDefaultWidth, kDefaultHeight);
    const std::optional<WindowSettings> stored = commands_.SettingsOf(kPlayerListSection);
    if (!stored) {
        return;
    }
    if (stored->left && stored->top) {
        move(*stored->left, *stored->top);
    }
    // A size larger than the screen (a hand-edited file, another screen) is cut to it.
    QSize available(kDefaultWidth, kDefaultHeight);
    if (const QScreen* shown = screen()) {
        // The limit is the larger of default and screen: a stored width of 3000 on a screen 1920
        // wide becomes 1920, while on one 500 wide the limit is 560.
        available = available.expandedTo(shown->availableGeometry().size());
    }
    resize(std::min(stored->clientWidth.value_or(width()), available.width()),
           std::min(stored->clientHeight.value_or(height()), available.height()));
}

void PlayerListWindow::SavePlacement() {
    // x and y include the frame while width and height do not, which is just what move and resize
    // take in ApplyPlacement, so the window comes back where it was.
    commands_.WriteSettingsOf(kPlayerListSection, {x(), y(), width(), height()});
}

// Escape comes through here too, because its action calls close. A window destroyed without being
// closed does not save its place.
void PlayerListWindow::closeEvent(QCloseEvent* event) {
    SavePlacement();
    QWidget::closeEvent(event);
}

}  // namespace tolvek
