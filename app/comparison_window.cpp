/*
 * Builds the comparison window and keeps its picture and table in step with one list of compared
 * players. Lines chosen from the roster, or a calculated result, go into that list as CP932 texts;
 * after a change that can be seen, the chart and the table are both filled again from it. The
 * roster's signals edit the same list, using the line number kept with each stored player, so
 * those numbers have to be moved along with each removal. Saving and copying take the picture from
 * the chart at its present size and the text from the table's cells, not from the list.
 */
#include "app/comparison_window.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#if TOLVEK_SVG_IMAGES
#include <QSvgGenerator>
#endif
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/accessibility.h"
#include "app/comparison_chart.h"
#include "app/cp932.h"
#include "app/error_report.h"
#include "app/path_text.h"
#include "app/player_commands.h"
#include "app/roster_session.h"
#include "app/type_text.h"
#include "calc/player_type.h"
#include "common/file_error.h"
#include "common/file_io.h"
#include "common/integer.h"
#include "store/player_line.h"
#include "store/player_list.h"
#include "store/roster.h"

namespace tolvek {
namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 680;

// The table's columns are the player list's: 名前 タイプ ミ パ 走 守 計.
constexpr int kNameColumn = 0;
constexpr int kTypeColumn = 1;
// The abilities fill kChartAxes columns from here and the total follows them: with four axes they
// are columns 2 to 5, and the total is column 6.
constexpr int kFirstAbilityColumn = 2;
constexpr int kTotalColumn = kFirstAbilityColumn + kChartAxes;

// A build without Qt's SVG module (the Windows build, made where that module's source is not at
// hand) saves PNG images only.
constexpr bool kSvgImages = TOLVEK_SVG_IMAGES;

// The save dialog's choices: the format, at the chart's size or twice it (for print).
struct ImageChoice {
    // Also the key by which SaveImage finds the choice again, so no two filters may have the same
    // text; the two PNG entries differ in nothing else but the scale.
    QString filter;
    ChartImageFormat format;
    int scale;
};
// The first entry is what SaveImage falls back on when the dialog's filter matches none, so it has
// to be a format that every build can write.
const std::array<ImageChoice, 4> kImageChoices = {
    ImageChoice{QStringLiteral("PNG 画像 (*.png)"), ChartImageFormat::Png, 1},
    ImageChoice{QStringLiteral("PNG 画像、2 倍の大きさ (*.png)"), ChartImageFormat::Png, 2},
    ImageChoice{QStringLiteral("SVG 画像 (*.svg)"), ChartImageFormat::Svg, 1},
    ImageChoice{QStringLiteral("SVG 画像、2 倍の大きさ (*.svg)"), ChartImageFormat::Svg, 2}};

// An ability as the table shows it: the field as it stands, and what the chart made of it when
// that is not the field's value.
QString AbilityCell(const std::string& text) {
    // Three outcomes besides the plain text: an empty field says that there is none, an unreadable
    // one keeps its text with a note, and a negative one such as "-3" keeps its text with the note
    // that it is drawn as 0. The field's own text is shown, not the number read from it, so the
    // table does not hide what is stored.
    const std::optional<std::int32_t> value = ReadInteger(text);
    if (!value) {
        return text.empty() ? QStringLiteral("(なし)")
                            : QStringLiteral("%1 (読めません)").arg(FromCp932(text));
    }
    if (*value < 0) {
        return QStringLiteral("%1 (0 として描画)").arg(FromCp932(text));
    }
    return FromCp932(text);
}

QTableWidgetItem* Cell(const QString& text, bool number) {
    auto* item = new QTableWidgetItem(text);
    // Leaving out Qt::ItemIsEditable keeps the cell read-only, while it can still be selected.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    return item;
}

// The chart's format when the path names one by its extension; else the dialog's choice.
ChartImageFormat FormatFor(const QString& path, ChartImageFormat chosen) {
    // Lower-casing lets "chart.PNG" count as PNG. Only the format follows the extension; the scale
    // still comes from the filter chosen in the dialog.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (kSvgImages && suffix == QLatin1String("svg")) {
        return ChartImageFormat::Svg;
    }
    if (suffix == QLatin1String("png")) {
        return ChartImageFormat::Png;
    }
    return chosen;
}

}  // namespace

// The order of the calls matters: LayOut places the chart, the note, the table and the buttons, so
// all of them must exist by then. The window keeps references to the session and the commands, so
// both must outlive it. Qt::Window makes it a window of its own although it has a parent, which
// still owns it.
ComparisonWindow::ComparisonWindow(QWidget* parent, RosterSession& session,
                                   PlayerCommands& commands)
    : QWidget(parent, Qt::Window), session_(session), commands_(commands) {
    setObjectName(QStringLiteral("Comparison"));
    setWindowTitle(QStringLiteral("選手の比較"));
    Chart = new ComparisonChart(this);
    Note = new QLabel(this);
    Note->setObjectName(QStringLiteral("Note"));
    Note->hide();
    CreateTable();
    CreateButtons();
    LayOut();
    CreateCommands();
    announcer_ = new Announcer(this);
    FollowRoster();
    resize(kDefaultWidth, kDefaultHeight);
}

void ComparisonWindow::CreateTable() {
    Table = new QTableWidget(0, kPlayerColumnCount, this);
    Table->setObjectName(QStringLiteral("Table"));
    Table->setAccessibleName(QStringLiteral("比較の表"));
    for (int column = 0; column < kPlayerColumnCount; ++column) {
        Table->setHorizontalHeaderItem(column,
                                       new QTableWidgetItem(FromCp932(kPlayerColumnHeads[column])));
    }
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setTabKeyNavigation(false);  // Tab leaves the table, as in every other list
    Table->setWordWrap(false);
    Table->verticalHeader()->hide();
    // The name takes whatever width is left. The ability columns fit their contents, since a note
    // after a value makes a cell much wider than its number.
    Table->horizontalHeader()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    Table->horizontalHeader()->resizeSection(kTypeColumn, 120);
    for (int column = kFirstAbilityColumn; column <= kTotalColumn; ++column) {
        Table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

void ComparisonWindow::CreateButtons() {
    SaveButton = new QPushButton(QStringLiteral("画像として保存(&S)..."), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    SaveButton->setAccessibleDescription(kSvgImages ? QStringLiteral("図を PNG か SVG の画像に保存します")
                                                    : QStringLiteral("図を PNG の画像に保存します"));
    CopyButton = new QPushButton(QStringLiteral("コピー(&C)"), this);
    CopyButton->setObjectName(QStringLiteral("CopyButton"));
    CopyButton->setAccessibleDescription(
        QStringLiteral("図を画像として、表をタブ区切りの文字としてクリップボードに入れます"));
    for (QPushButton* button : {SaveButton, CopyButton}) {
        button->setAutoDefault(false);
    }
    connect(SaveButton, &QPushButton::clicked, this, &ComparisonWindow::SaveImage);
    connect(CopyButton, &QPushButton::clicked, this, &ComparisonWindow::CopyToClipboard);
}

void ComparisonWindow::LayOut() {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SaveButton);
    buttons->addWidget(CopyButton);
    auto* page = new QVBoxLayout(this);
    // At the default size the table shows six rows without scrolling.
    page->addWidget(Chart, 3);
    page->addWidget(Note);
    page->addWidget(Table, 2);
    page->addLayout(buttons);
    // Each call puts its second widget right after its first, so the calls have to run along the
    // chain: chart, table, save, copy.
    setTabOrder(Chart, Table);
    setTabOrder(Table, SaveButton);
    setTabOrder(SaveButton, CopyButton);
}

void ComparisonWindow::CreateCommands() {
    auto* close = new QAction(this);
    close->setObjectName(QStringLiteral("Close"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QAction::triggered, this, &QWidget::close);
    auto* copy = new QAction(this);
    copy->setObjectName(QStringLiteral("Copy"));
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, &ComparisonWindow::CopyToClipboard);
    auto* save = new QAction(this);
    save->setObjectName(QStringLiteral("Save"));
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, &ComparisonWindow::SaveImage);
    for (QAction* command : {close, copy, save}) {
        // With this context a shortcut works wherever the focus is within the window, but only
        // once the action has been added to a widget, which addAction does.
        command->setShortcutContext(Qt::WindowShortcut);
        addAction(command);
    }
}

void ComparisonWindow::FollowRoster() {
    connect(&session_, &RosterSession::LinesRemoved, this, &ComparisonWindow::LinesRemoved);
    connect(&session_, &RosterSession::LineReplaced, this, &ComparisonWindow::LineReplaced);
    connect(&session_, &RosterSession::RosterReset, this, &ComparisonWindow::RosterReset);
}

// Returns nothing for a line that the player list would not show. The result owns its texts, so it
// stays valid when the roster changes later. The abilities are kept in the order meet, power, run,
// defense, which the chart values, the table columns and the total all rely on.
std::optional<ComparisonWindow::Compared> ComparisonWindow::ReadLine(std::string_view text,
                                                                     std::size_t line) {
    if (!IsListed(text)) {
        return std::nullopt;
    }
    const PlayerFields fields = ListedFields(text);
    return Compared{std::string(fields.name),
                    fields.type,
                    {fields.meet, fields.power, fields.run, fields.defense},
                    line};
}

// Starts afresh, so players added with AddPlayer go too. A line that is not listed is skipped
// without using up a place: if one of the first six lines is unlisted, the seventh can still come
// in.
void ComparisonWindow::ShowLines(const std::vector<std::size_t>& lines) {
    players_.clear();
    const Roster* roster = session_.Players();
    for (const std::size_t line : lines) {
        if (players_.size() == kMaxPlayers || roster == nullptr || line >= roster->Count()) {
            break;
        }
        if (std::optional<Compared> player = ReadLine(roster->Line(line), line)) {
            players_.push_back(std::move(*player));
        }
    }
    // Counts the lines asked for, not the players read: 8 lines show the note with 8 and 6, while
    // 6 lines hide it.
    const bool cut = lines.size() > kMaxPlayers;
    Note->setText(cut ? QStringLiteral("%1 人を選んでいます。比較できるのは %2 人までなので、"
                                       "最初の %2 人を表示しています。")
                            .arg(lines.size())
                            .arg(kMaxPlayers)
                      : QString());
    Note->setVisible(cut);
    ShowPlayers();
    announcer_->Announce(cut ? Note->text()
                             : QStringLiteral("%1 人を比較しています").arg(players_.size()));
}

// A full comparison is refused before anything changes. The player is stored in the form of a
// roster line, with the name in CP932 and the type counted from 1, so that index 0 becomes "1". It
// has no line number, which is how the roster's signals know to leave it alone.
bool ComparisonWindow::AddPlayer(const QString& name, int typeIndex, const Abilities& abilities) {
    if (players_.size() == kMaxPlayers) {
        return false;
    }
    players_.push_back({ToCp932(name),
                        std::to_string(typeIndex + 1),
                        {DecimalText(abilities.meet), DecimalText(abilities.power),
                         DecimalText(abilities.run), DecimalText(abilities.defense)},
                        std::nullopt});
    ShowPlayers();
    announcer_->Announce(QStringLiteral("%1 を比較に追加しました").arg(name));
    return true;
}

// Has to follow every change to players_ that can be seen, since the chart and the table hold
// copies. A player's place in the list also decides its colour, so when one leaves, those after it
// move up and change colour.
void ComparisonWindow::ShowPlayers() {
    std::vector<ChartEntry> entries;
    for (const Compared& player : players_) {
        const auto& a = player.abilities;
        entries.push_back({FromCp932(player.name), TypeText(player.type),
                           ReadChartValues({a[0], a[1], a[2], a[3]})});
    }
    Chart->SetPlayers(std::move(entries));
    FillTable();
    // This covers only the buttons. The shortcuts stay active, so SaveImage and CopyToClipboard
    // check for an empty comparison themselves.
    SaveButton->setEnabled(!players_.empty());
    CopyButton->setEnabled(!players_.empty());
}

void ComparisonWindow::FillTable() {
    // Drops the rows left over from a longer list. Every cell of the remaining rows must then get
    // an item, because TableText reads each one without checking for null.
    Table->setRowCount(static_cast<int>(players_.size()));
    for (std::size_t i = 0; i < players_.size(); ++i) {
        const Compared& player = players_[i];
        const int row = static_cast<int>(i);
        Table->setItem(row, kNameColumn, Cell(FromCp932(player.name), false));
        Table->setItem(row, kTypeColumn, Cell(TypeText(player.type), false));
        for (int axis = 0; axis < kChartAxes; ++axis) {
            Table->setItem(
                row, kFirstAbilityColumn + axis,
                Cell(AbilityCell(player.abilities[static_cast<std::size_t>(axis)]), true));
        }
        // The total is worked out from the stored texts, not from the values prepared for the
        // chart.
        const PlayerFields fields{player.name,         player.type,         player.abilities[0],
                                  player.abilities[1], player.abilities[2], player.abilities[3]};
        Table->setItem(row, kTotalColumn,
                       Cell(QString::fromStdString(DecimalText(PlayerTotal(fields))), true));
    }
}

// --- Following the roster ---------------------------------------------------------------------

void ComparisonWindow::LinesRemoved(const std::vector<std::size_t>& lines) {
    // The binary search needs `lines` in ascending order. A player without a line never matches.
    const auto removed = [&lines](const Compared& player) {
        return player.line && std::binary_search(lines.begin(), lines.end(), *player.line);
    };
    const std::size_t before = players_.size();
    std::erase_if(players_, removed);
    for (Compared& player : players_) {
        if (player.line) {
            player.line = LineAfterRemoval(*player.line, lines);
        }
    }
    // A changed line number appears nowhere in the picture or the table, so only a player's
    // leaving calls for a redraw.
    if (players_.size() != before) {
        ShowPlayers();
    }
}

void ComparisonWindow::LineReplaced(std::size_t line) {
    // An empty optional never equals a number, so players that are not stored cannot be found
    // here. A player read again is put back in the same place and so keeps its colour.
    const auto at = std::find_if(players_.begin(), players_.end(),
                                 [line](const Compared& player) { return player.line == line; });
    if (at == players_.end()) {
        return;
    }
    const Roster* roster = session_.Players();
    if (std::optional<Compared> read =
            roster && line < roster->Count() ? ReadLine(roster->Line(line), line) : std::nullopt) {
        *at = std::move(*read);
    } else {
        players_.erase(at);  // the line no longer names a player
    }
    ShowPlayers();
}

void ComparisonWindow::RosterReset() {
    const Roster* roster = session_.Players();
    // The loop header does not advance, because erase already returns the next player. Old line
    // numbers mean nothing after a reset, so a stored player is looked up by name and takes the
    // line where it is found; one whose name is gone leaves.
    for (auto player = players_.begin(); player != players_.end();) {
        if (!player->line) {
            ++player;
        } else if (roster == nullptr) {
            // Without a line the player counts as not stored from now on, so a roster opened later
            // neither changes nor removes it.
            player->line.reset();  // the roster goes with the close: the picture stays as it is
            ++player;
        } else if (const std::optional<std::size_t> line = roster->Find(player->name)) {
            // Read anew (a file of players read in may have overwritten it): found by its name.
            *player = *ReadLine(roster->Line(*line), *line);
            ++player;
        } else {
            player = players_.erase(player);
        }
    }
    ShowPlayers();
}

// --- The picture and the table as files and on the clipboard ----------------------------------

QString ComparisonWindow::TableText() const {
    // Reads the cells as shown, so notes such as the one for a negative value are copied too. With
    // no players the result is the line of heads alone.
    QStringList lines;
    QStringList heads;
    for (int column = 0; column < Table->columnCount(); ++column) {
        heads << Table->horizontalHeaderItem(column)->text();
    }
    lines << heads.join(QLatin1Char('\t'));
    for (int row = 0; row < Table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < Table->columnCount(); ++column) {
            cells << Table->item(row, column)->text();
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QImage ComparisonWindow::Picture(int scale) const {
    // A new QImage has undefined pixels; Paint covers them with its background. The pixel ratio
    // lets Paint go on working in the chart's own units: for a chart of 600 by 400 at scale 2 the
    // image has 1200 by 800 pixels, while Paint is still given 600 by 400.
    QImage image(Chart->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    {
        // The inner block ends the painter before the image is returned; an image should not be
        // handed on while a painter is still active on it.
        QPainter painter(&image);
        Chart->Paint(painter, Chart->size());
    }
    return image;
}

QByteArray ComparisonWindow::ImageBytes(ChartImageFormat format, int scale) const {
    const QSize size = Chart->size();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
#if TOLVEK_SVG_IMAGES
    if (format == ChartImageFormat::Svg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size * scale);
        svg.setViewBox(QRect(QPoint(0, 0), size * scale));
        svg.setTitle(windowTitle());
        svg.setDescription(Chart->accessibleDescription());
        QPainter painter(&svg);
        painter.scale(scale, scale);
        Chart->Paint(painter, size);
        return bytes;
    }
#endif
    // A build without the SVG module comes here for either format, so it makes PNG bytes even when
    // asked for Svg.
    const QImage image = Picture(scale);
    image.save(&buffer, "PNG");
    return bytes;
}

// The refusal comes first, so a protected file is never touched. Both kinds of failure are shown
// to the user here, which is why SaveImage can ignore the result.
bool ComparisonWindow::WriteImage(const QString& path, ChartImageFormat format, int scale) {
    // The file dialog's own question about overwriting cannot tell the roster (or the program)
    // from any other file.
    if (const std::optional<FileError> refusal = commands_.OwnFileRefusalFor(PathBytes(path))) {
        ShowErrorReport(this, QString::fromUtf8(refusal->Report()));
        return false;
    }
    // The whole image is made in memory before the target file is replaced.
    const QByteArray bytes = ImageBytes(format, scale);
    try {
        // The length is passed explicitly because PNG data contains zero bytes, and a view made
        // from the pointer alone would end at the first of them.
        ReplaceFileBytes(PathBytes(path), std::string_view(bytes.constData(),
                                                           static_cast<std::size_t>(bytes.size())));
        return true;
    } catch (const FileError& error) {
        ShowErrorReport(this, QString::fromUtf8(error.Report()));
        return false;
    }
}

void ComparisonWindow::SaveImage() {
    if (players_.empty()) {
        return;
    }
    QFileDialog dialog(this, QStringLiteral("画像として保存"));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList filters;
    for (const ImageChoice& choice : kImageChoices) {
        if (kSvgImages || choice.format != ChartImageFormat::Svg) {
            filters << choice.filter;
        }
    }
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.selectFile(QStringLiteral("選手の比較.png"));
    // Keeps the suffix added to a bare name in step with the filter: "chart" becomes "chart.svg"
    // under an SVG filter and "chart.png" under a PNG one.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter.contains(QLatin1String("*.svg")) ? QStringLiteral("svg")
                                                                        : QStringLiteral("png"));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    // The dialog gives back only the filter's text, so the format and scale are found by comparing
    // it with the table of choices.
    const auto choice = std::find_if(
        kImageChoices.begin(), kImageChoices.end(),
        [&dialog](const ImageChoice& c) { return c.filter == dialog.selectedNameFilter(); });
    const ImageChoice chosen = choice != kImageChoices.end() ? *choice : kImageChoices[0];
    const QString path = dialog.selectedFiles().first();
    // The extension can overrule the filter's format but not its scale: in a build with SVG,
    // "chart.svg" typed under the double-size PNG filter asks for SVG at scale 2.
    WriteImage(path, FormatFor(path, chosen.format), chosen.scale);
}

void ComparisonWindow::CopyToClipboard() {
    if (players_.empty()) {
        return;
    }
    // Image and text go into one object because setMimeData replaces everything on the clipboard;
    // two calls would leave only the second. The clipboard takes ownership, so the object is not
    // deleted here.
    auto* data = new QMimeData;
    data->setImageData(Picture(1));
    data->setText(TableText());
    QApplication::clipboard()->setMimeData(data);
    announcer_->Announce(QStringLiteral("図と表をコピーしました"));
}

}  // namespace tolvek
