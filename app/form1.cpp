#include "app/form1.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <limits>
#include <tuple>

#include "app/about_dialog.h"
#include "app/accessibility.h"
#include "app/controls.h"
#include "app/cp932.h"
#include "app/error_report.h"
#include "app/executable_path.h"
#include "app/fonts.h"
#include "app/name_problem_text.h"
#include "app/player_list_window.h"
#include "app/roster_names.h"
#include "app/roster_session.h"
#include "calc/calculation.h"
#include "calc/player_type.h"
#include "calc/report.h"
#include "common/file_error.h"
#include "common/file_io.h"
#include "common/integer.h"
#include "common/placeholders.h"
#include "store/own_files.h"
#include "store/window_settings.h"

// Resources of a static library are registered by hand, outside any namespace.
static void RegisterIcons() {
    Q_INIT_RESOURCE(tolvek);
}

namespace tolvek {
namespace {

// The version comes from the build (the project's version in CMakeLists.txt).
const QString kCaption = QStringLiteral("Tolvek " TOLVEK_VERSION "  \u00A9 2026 Tolvek developers");

// Reads a box the way the totals do: text that does not read counts as 0.
std::int32_t ValueOf(const QLineEdit* box) {
    return ReadInteger(TextOf(box)).value_or(0);
}

// The name box's text as a name is stored: a pasted line break or other control character
// would split the roster line or hide the rest of the file.
std::string NameIn(const QLineEdit* box) {
    return BlankControlCharacters(TextOf(box));
}

}  // namespace

TForm1::TForm1(const QString& executablePath, QWidget* parent)
    : TForm1(ExecutableAt(executablePath), parent) {}

TForm1::TForm1(const ExecutablePath& executable, QWidget* parent)
    : QMainWindow(parent),
      executable_(executable.bytes.value_or("")),
      whyNoExecutable_(executable.whyUnknown),
      files_(executable.bytes),
      session_(new RosterSession(files_, this)) {
    InstallAccessibleInterfaces();  // before the first box, so that every box has them
    setWindowTitle(kCaption);
    RegisterIcons();
    setWindowIcon(QIcon(QStringLiteral(":/icons/tolvek.png")));
    setFont(FormFont());
    CreateControls();
    CreateMenu();
    DescribeForAccessibility();
    LimitOuterSize();
    SetTabOrder();
    ConnectEvents();
    CreateSelectorCommands();
    CreateTemplateCommand();
    CreateComparisonCommand();
    CreatePlannerCommand();
    CreateDataFolderCommand();
    CreatePlayerListCommand();
    CreateHelpMenu();
    FormCreate();
}

TForm1::~TForm1() {
    // The lists read the roster, which goes first.
    session_->Release();
}

// --- Building the window ----------------------------------------------------------------------

QLineEdit* TForm1::NewEdit(const char* name, const QRect& bounds, const QString& text,
                           int anchors) {
    return PlaceEdit(new QLineEdit(Client()), name, bounds, text, anchors);
}

QLineEdit* TForm1::NewNumberBox(const char* name, const QRect& bounds, const QString& text) {
    return PlaceEdit(new TNumberBox(Client()), name, bounds, text, AnchorLeft | AnchorTop);
}

QLineEdit* TForm1::PlaceEdit(QLineEdit* edit, const char* name, const QRect& bounds,
                             const QString& text, int anchors) {
    // The font first, then the text: the text is laid out once, in the font it is shown in.
    edit->setObjectName(QLatin1String(name));
    edit->setFont(ControlFont());
    edit->setText(text);
    // Boxes size their height to their font, as the packed layout expects.
    anchors_->Add(edit, anchors);
    anchors_->SetBounds(edit, bounds.x(), bounds.y(), bounds.width(), edit->sizeHint().height());
    return edit;
}

QLabel* TForm1::NewLabel(const char* name, const QRect& bounds, const QString& caption) {
    auto* label = new QLabel(Client());
    label->setObjectName(QLatin1String(name));
    label->setFont(ControlFont());
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
    label->move(bounds.topLeft());
    label->adjustSize();  // labels size themselves to their caption
    return label;
}

void TForm1::CreateControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(client);
    client->resize(kDesignClientWidth, kDesignClientHeight);
    anchors_ = new Anchors(client);
    const int topStretch = AnchorLeft | AnchorTop | AnchorRight;

    RadioGroup1 =
        new TRadioGroup(QStringLiteral("タイプ"), PlayerTypeCaptions(), ControlFont(), client);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->SetItemIndex(0);
    anchors_->Add(RadioGroup1, topStretch);
    anchors_->SetBounds(RadioGroup1, 0, 0, kDesignClientWidth,
                        std::max(49, RadioGroup1->sizeHint().height()));

    const QString zero = QStringLiteral("0");
    Label1 = NewLabel("Label1", {8, 50, 19, 19}, QStringLiteral("打"));
    Edit1 = NewNumberBox("Edit1", {32, 50, 40, 27}, zero);
    Label2 = NewLabel("Label2", {80, 50, 19, 19}, QStringLiteral("走"));
    Edit2 = NewNumberBox("Edit2", {104, 50, 40, 27}, zero);
    Label3 = NewLabel("Label3", {152, 50, 19, 19}, QStringLiteral("守"));
    Edit3 = NewNumberBox("Edit3", {176, 50, 40, 27}, zero);
    Label0 = NewLabel("Label0", {224, 50, 19, 19}, QStringLiteral("計"));
    Edit0 = NewNumberBox("Edit0", {248, 50, 40, 27}, QStringLiteral("1"));

    Button1 = new QPushButton(QStringLiteral("計算"), client);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFont(FormFont());
    anchors_->Add(Button1, topStretch);
    anchors_->SetBounds(Button1, 296, 50, 171, 25);

    Label4 = NewLabel("Label4", {8, 78, 13, 19}, QStringLiteral("ミ"));
    Edit4 = NewNumberBox("Edit4", {32, 78, 40, 27}, zero);
    Label5 = NewLabel("Label5", {80, 78, 19, 19}, QStringLiteral("パ"));
    Edit5 = NewNumberBox("Edit5", {104, 78, 40, 27}, zero);
    Label6 = NewLabel("Label6", {152, 78, 19, 19}, QStringLiteral("走"));
    Edit6 = NewNumberBox("Edit6", {176, 78, 40, 27}, zero);
    Label7 = NewLabel("Label7", {224, 78, 19, 19}, QStringLiteral("守"));
    Edit7 = NewNumberBox("Edit7", {248, 78, 40, 27}, zero);
    Label00 = NewLabel("Label00", {296, 78, 19, 19}, QStringLiteral("計"));
    Edit00 = NewNumberBox("Edit00", {320, 78, 40, 27}, zero);

    Edit8 = NewEdit("Edit8", {8, 110, 465, 27}, FromCp932(kNamePlaceholder), topStretch);

    ComboBox1 = new TComboBox(client);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFont(ControlFont());
    names_ = new RosterNames(ComboBox1);
    ComboBox1->setModel(names_);
    FollowRosterInSelector();
    ComboBox1->SetText(kSelectorPlaceholder);
    anchors_->Add(ComboBox1, topStretch);
    anchors_->SetBounds(ComboBox1, 8, 154, 457, ComboBox1->sizeHint().height());

    Memo1 = new TMemo(client);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(ControlFont());
    anchors_->Add(Memo1, topStretch | AnchorBottom);
    anchors_->SetBounds(Memo1, 0, 208, kDesignClientWidth, 81);

    // The totals are written by the program; the user may click into them but Tab passes by.
    Edit0->setFocusPolicy(Qt::ClickFocus);
    Edit00->setFocusPolicy(Qt::ClickFocus);
}

void TForm1::DescribeForAccessibility() {
    // Each number box is announced by its caption; the captions are one character (and two
    // pairs are alike), so the caption and its box both carry the meaning spelled out, in
    // words only: speech spells out brackets and plus signs.
    const std::tuple<QLabel*, QLineEdit*, QString> captioned[] = {
        {Label1, Edit1, QStringLiteral("打、打撃の回数")},
        {Label2, Edit2, QStringLiteral("走、走塁の回数")},
        {Label3, Edit3, QStringLiteral("守、守備の回数")},
        {Label0, Edit0, QStringLiteral("計、回数の合計に1を足した数")},
        {Label4, Edit4, QStringLiteral("ミ、ミート")},
        {Label5, Edit5, QStringLiteral("パ、パワー")},
        {Label6, Edit6, QStringLiteral("走、走力")},
        {Label7, Edit7, QStringLiteral("守、守備力")},
        {Label00, Edit00, QStringLiteral("計、能力の合計")}};
    for (const auto& [label, box, name] : captioned) {
        label->setBuddy(box);
        NameCaptionedBox(label, box, name);
    }
    NameTypeButtons(RadioGroup1);
    Edit8->setAccessibleName(QStringLiteral("保存用選手名"));
    KeepSelectorName(ComboBox1, QStringLiteral("選手選択"));
    Memo1->setAccessibleName(QStringLiteral("計算結果"));
    Button1->setAccessibleName(QStringLiteral("計算"));
    ReportFocusAfterMenuCommands(MainMenu1);
    KeepAltChordsOutOfTheMenuBar(this);
    announcer_ = new Announcer(Client());
}

void TForm1::CreateMenu() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // Top-level items with no submenu: choosing one runs its command at once.
    QuitX1 = MainMenu1->addAction(QStringLiteral("終了(&X)"));
    QuitX1->setObjectName(QStringLiteral("QuitX1"));
    RunR1 = MainMenu1->addAction(QStringLiteral("計算(&R)"));
    RunR1->setObjectName(QStringLiteral("RunR1"));
    ClearC1 = MainMenu1->addAction(QStringLiteral("クリア(&C)"));
    ClearC1->setObjectName(QStringLiteral("ClearC1"));
}

void TForm1::SetTabOrder() {
    const QWidget* chain[] = {Edit1, Edit2,   Edit3, Edit4,     Edit5, Edit6,
                              Edit7, Button1, Edit8, ComboBox1, Memo1};
    QWidget* previous = RadioGroup1;
    for (const QWidget* next : chain) {
        QWidget::setTabOrder(previous, const_cast<QWidget*>(next));
        previous = const_cast<QWidget*>(next);
    }
}

void TForm1::ConnectEvents() {
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(RunR1, &QAction::triggered, this, &TForm1::RunR1Click);
    connect(QuitX1, &QAction::triggered, this, &TForm1::QuitX1Click);
    connect(ClearC1, &QAction::triggered, this, &TForm1::ClearC1Click);
    connect(ComboBox1, &TComboBox::Change, this, &TForm1::ComboBox1Change);
    for (QLineEdit* count : {Edit1, Edit2, Edit3}) {
        connect(count, &QLineEdit::textChanged, this, &TForm1::Edit1Change);
    }
    for (QLineEdit* ability : {Edit4, Edit5, Edit6, Edit7}) {
        connect(ability, &QLineEdit::textChanged, this, &TForm1::Edit4Change);
    }
    Memo1->SetOnKeyDown(this, &TForm1::Memo1KeyDown);
    Memo1->SetOnKeyPress(this, &TForm1::Memo1KeyPress);
}

void TForm1::SetClientSize(int width, int height) {
    layout()->activate();  // so that the client's geometry reflects the menu bar
    const QSize extra = size() - Client()->size();
    resize(width + extra.width(), height + extra.height());
    layout()->activate();
}

// --- Start-up ---------------------------------------------------------------------------------

void TForm1::FormCreate() {
    CheckDataFiles();
    LoadRoster();
    const std::optional<Roster> beforeRecovery = RecoverJournals();
    ListRoster();
    if (beforeRecovery) {
        session_->NoteRecovery(*beforeRecovery);  // a recovery the user can take back
    }
    ApplyWindowSettings();
    LoadTemplate();
}

void TForm1::ReportFailure(const FileError& error) {
    ShowErrorReport(this, QString::fromUtf8(error.Report()));
}

void TForm1::ReportUnreadRest(const std::string& path) {
    ShowErrorReport(this, QStringLiteral("ファイル %1 には読み進められないバイト (NUL) があります\n"
                                         "その手前までを読み込みました。"
                                         "その後ろの内容は、保存のときもそのまま残します。")
                              .arg(QString::fromUtf8(path)));
}

void TForm1::CheckDataFiles() {
    if (!files_.HasFiles()) {
        // Without its own path the program cannot know where its files are; writing them into
        // some other folder would scatter or overwrite files there.
        ShowErrorReport(this, QStringLiteral("実行ファイルの場所が分からないため、データファイルを"
                                             "読み込みも保存もしません\n%1")
                                  .arg(QString::fromUtf8(whyNoExecutable_)));
        return;
    }
    if (Files().refusal) {
        // Said once here; nothing is read from the folder, and each save says it again.
        ReportFailure(*Files().refusal);
    }
    for (const DataFile file : {DataFile::Roster, DataFile::Settings, DataFile::Template}) {
        if (const std::optional<FileError> error = files_.Check(file)) {
            ReportFailure(*error);
        }
        if (const std::optional<std::string>& copy = files_.RestoredFrom(file)) {
            ShowNotice(this, QStringLiteral("前回 %1 の保存が途中で終わっていたため、"
                                            "保存前の内容を %2 から戻しました。")
                                 .arg(QString::fromUtf8(files_.PathOf(file)),
                                      QString::fromUtf8(*copy)));
        }
    }
}

void TForm1::LoadRoster() {
    ReportLoad(files_.LoadRoster(), Files().roster);
}

std::optional<Roster> TForm1::RecoverJournals() {
    RecoveryReport report = files_.RecoverJournals();
    if (report.error) {
        ReportFailure(*report.error);
    }
    if (!report.untrusted.empty()) {
        QString message = QStringLiteral(
            "次の記録はこのユーザーのものでないか、ほかのユーザーも書き込めるため、"
            "読み込まずにそのまま残しました:");
        for (const std::string& journal : report.untrusted) {
            message += QStringLiteral("\n") + QString::fromUtf8(journal);
        }
        ShowNotice(this, message);
    }
    if (report.recovered == 0 && report.keptDamaged.empty()) {
        return std::move(report.before);
    }
    QString message = QStringLiteral(
                          "前回保存されなかった変更を %1 件復元しました。"
                          "名簿ファイルには、閉じるときに保存します。")
                          .arg(report.recovered);
    for (const std::string& kept : report.keptDamaged) {
        message += QStringLiteral("\n記録の壊れていた部分は読まずに、%1 に残しました。")
                       .arg(QString::fromUtf8(kept));
    }
    ShowNotice(this, message);
    return std::move(report.before);
}

void TForm1::ReportLoad(const LoadReport& report, const std::string& path) {
    if (report.unreadRest) {
        ReportUnreadRest(path);
    }
    if (report.error) {
        ReportFailure(*report.error);
    }
}

void TForm1::ListRoster() {
    session_->Reread();
}

void TForm1::FollowRosterInSelector() {
    // The selector is noted before its list hears of a change, and set back after.
    connect(session_, &RosterSession::LineAppended, this, &TForm1::NoteSelector);
    connect(session_, &RosterSession::LinesAboutToBeRemoved, this, &TForm1::NoteSelector);
    connect(session_, &RosterSession::LineReplaced, this, &TForm1::NoteSelector);
    connect(session_, &RosterSession::RosterReset, this, &TForm1::NoteSelector);
    names_->Follow(*session_);
    connect(session_, &RosterSession::LineAppended, this, &TForm1::KeepSelectorEntry);
    connect(session_, &RosterSession::LinesRemoved, this, &TForm1::KeepSelectorPlayer);
    connect(session_, &RosterSession::LineReplaced, this, &TForm1::KeepSelectorEntry);
    connect(session_, &RosterSession::RosterReset, this, &TForm1::KeepSelectorEntry);
    connect(session_, &RosterSession::JournalFailed, this, &TForm1::ReportJournalFailure);
}

void TForm1::NoteSelector() {
    const int index = ComboBox1->currentIndex();
    selectorBefore_ = {ComboBox1->currentText(), index, names_->LineAt(index)};
}

void TForm1::KeepSelectorEntry() {
    // Qt selects the first entry when an empty list gets entries, and shows an entry's new text.
    const auto& [text, index, line] = selectorBefore_;
    if (ComboBox1->currentIndex() != index || ComboBox1->currentText() != text) {
        ComboBox1->setCurrentIndex(index < ComboBox1->count() ? index : -1);
        ComboBox1->setEditText(text);
    }
}

void TForm1::KeepSelectorPlayer(const std::vector<std::size_t>& removed) {
    // Qt moves the selection to a neighbouring entry when the selected one goes. The selector
    // keeps its text, and stands on its player, now further up, if that player stays, and on
    // no other; setting them recalls nothing.
    const auto& [text, index, line] = selectorBefore_;
    const bool stays = line && !std::binary_search(removed.begin(), removed.end(), *line);
    const int entry = stays ? names_->RowOf(LineAfterRemoval(*line, removed)) : -1;
    if (ComboBox1->currentIndex() != entry || ComboBox1->currentText() != text) {
        ComboBox1->setCurrentIndex(entry);
        ComboBox1->setEditText(text);
    }
}

void TForm1::ApplyWindowSettings() {
    SetClientSize(kDesignClientWidth, kDesignClientHeight);
    const std::optional<WindowSettings> stored = files_.ReadSettings();
    if (!stored) {
        return;
    }
    const WindowSettings& settings = *stored;
    if (settings.left && settings.top) {
        move(*settings.left, *settings.top);
    } else {
        // One edge alone: the other stays where the system places the window, which is known
        // only once the window is on the screen.
        pendingLeft_ = settings.left;
        pendingTop_ = settings.top;
    }
    // A size larger than the screen (a hand-edited file, another screen) is cut to what the
    // screen shows; a window of any stored size would otherwise be allocated in full.
    const QSize available = AvailableClientSize();
    if (settings.clientWidth) {
        if (const int width = std::min(*settings.clientWidth, available.width());
            width >= kDesignClientWidth) {
            SetClientSize(width, Client()->height());
        }
    }
    if (settings.clientHeight) {
        if (const int height = std::min(*settings.clientHeight, available.height());
            height >= kDesignClientHeight) {
            SetClientSize(Client()->width(), height);
        }
    }
}

QSize TForm1::AvailableClientSize() const {
    // The screen the window stands on at its stored position; the frame and the menu bar take
    // their part of the screen's available area.
    const QScreen* shown = QGuiApplication::screenAt(geometry().center());
    if (shown == nullptr) {
        shown = screen();
    }
    if (shown == nullptr) {
        return {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};
    }
    return shown->availableGeometry().size() - (frameGeometry().size() - Client()->size());
}

void TForm1::LoadTemplate() {
    ReportLoad(files_.LoadTemplate(BuiltInTemplateText()), Files().templ);
}

// --- Showing ----------------------------------------------------------------------------------

void TForm1::LimitOuterSize() {
    // The frame is known only once a window manager has framed the window; until then it is 0.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize limit(std::max(0, kDesignClientWidth - frame.width()),
                      std::max(0, kDesignClientHeight - frame.height()));
    if (minimumSize() != limit) {
        setMinimumSize(limit);
    }
}

void TForm1::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    LimitOuterSize();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    LimitOuterSize();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    LimitOuterSize();
    if (!event->spontaneous()) {
        FormShow();
    }
}

bool TForm1::event(QEvent* event) {
    // By the first paint the window system has placed the window.
    if (event->type() == QEvent::Paint && (pendingLeft_ || pendingTop_)) {
        ApplyPendingEdge();
    }
    return QMainWindow::event(event);
}

void TForm1::ApplyPendingEdge() {
    const QPoint placed = pos();
    move(pendingLeft_.value_or(placed.x()), pendingTop_.value_or(placed.y()));
    pendingLeft_.reset();
    pendingTop_.reset();
}

void TForm1::FormShow() {
    ArrangeControls();
}

void TForm1::ArrangeControls() {
    layout()->activate();
    const int clientWidth = Client()->width();
    const int clientHeight = Client()->height();
    const auto setTop = [this](QWidget* control, int top) {
        anchors_->SetBounds(control, control->x(), top, control->width(), control->height());
    };

    int y = RadioGroup1->height() + 1;
    for (QWidget* c : std::initializer_list<QWidget*>{Label1, Edit1, Label2, Edit2, Label3, Edit3,
                                                      Label0, Edit0, Button1}) {
        setTop(c, y);
    }
    y += Edit1->height() + 1;
    for (QWidget* c : std::initializer_list<QWidget*>{Label4, Edit4, Label5, Edit5, Label6, Edit6,
                                                      Label7, Edit7, Label00, Edit00}) {
        setTop(c, y);
    }
    y += Edit4->height() + 1;
    anchors_->SetBounds(Edit8, 0, y, clientWidth, Edit8->height());
    y += Edit8->height() + 1;
    anchors_->SetBounds(ComboBox1, 0, y, clientWidth, ComboBox1->height());
    y += ComboBox1->height() + 1;
    anchors_->SetBounds(Memo1, 0, y, clientWidth, clientHeight - y);

    // Both rows share the columns. Each column is as wide as its control in the first row (in
    // the total's column, as Label7), whatever the width of its partner in the second row.
    const std::pair<QWidget*, QWidget*> columns[] = {
        {Label1, Label4}, {Edit1, Edit4}, {Label2, Label5}, {Edit2, Edit5},
        {Label3, Label6}, {Edit3, Edit6}, {Label7, Label0}, {Edit7, Edit0}};
    const auto setLeft = [this](QWidget* control, int left) {
        anchors_->SetBounds(control, left, control->y(), control->width(), control->height());
    };
    int x = 2;
    for (const auto& [measured, partner] : columns) {
        setLeft(measured, x);
        setLeft(partner, x);
        x += measured->width() + 2;
    }
    anchors_->SetBounds(Button1, x, Button1->y(), clientWidth - x - 2, Button1->height());
    setLeft(Label00, x);
    x += Label00->width() + 2;
    setLeft(Edit00, x);
}

// --- Commands ---------------------------------------------------------------------------------

void TForm1::Button1Click() {
    Calculate();
}

void TForm1::RunR1Click() {
    Calculate();
}

void TForm1::QuitX1Click() {
    close();
}

void TForm1::Calculate() {
    // Clean and compute. Each reset box runs its change event, so the totals follow.
    const CleanInputs inputs{CleanBox(Edit1), CleanBox(Edit2), CleanBox(Edit3), CleanBox(Edit4),
                             CleanBox(Edit5), CleanBox(Edit6), CleanBox(Edit7)};
    // Fill the template and append the report.
    const ReportValues values =
        ValuesFor(ReportName(NameIn(Edit8), BlankControlCharacters(ComboBox1->Text())),
                  RadioGroup1->ItemIndex(), inputs);
    const std::string report = FillTemplate(TemplateList().Text(), values);
    calculated_ = Calculated{values, RadioGroup1->ItemIndex()};
    CompareK1->setEnabled(true);
    Memo1->AppendAndShowEnd(report);
    // Announced wherever the focus is: in the focused output box a screen reader speaks the
    // appended text only when typing, a paste or a Ctrl key put it there, never for 計算.
    announcer_->Announce(ReportAnnouncement(FromCp932(report)));

    StorePlayer();
}

void TForm1::StorePlayer() {
    const std::string name = NameIn(Edit8);
    if (!IsEntered(name, kNamePlaceholder)) {
        return;
    }
    // Refused as a CSV import refuses it: the line would be listed under another name, or
    // under none. The name stays in its box to be mended.
    if (const std::optional<NameProblem> problem = NewNameProblem(name)) {
        ShowErrorReport(
            this,
            QStringLiteral("選手を名簿に保存できませんでした: %1").arg(NameProblemText(*problem)));
        return;
    }
    if (Players().Find(name)) {
        return;
    }
    session_->Append(PlayerLine(name, RadioGroup1->ItemIndex(), TextOf(Edit4), TextOf(Edit5),
                                TextOf(Edit6), TextOf(Edit7)));
    SetText(Edit8, kNamePlaceholder);
}

const Roster* TForm1::RosterList() const {
    return session_->Players();
}

std::optional<FileError> TForm1::OwnFileRefusalFor(const std::string& path) const {
    return OwnFileRefusal(path, executable_, files_.HasFiles() ? Files() : DataFilePaths{});
}

void TForm1::ReportJournalFailure(const QString& report) {
    // Said once: the change itself is kept, and the close writes it as usual.
    ShowErrorReport(this, report + QStringLiteral("\n変更は保持しており、閉じるときに保存します。"
                                                  "ただし、それまでに異常終了すると失われます。"));
}

void TForm1::ComboBox1Change() {
    if (IsEntered(TextOf(Edit8), kNamePlaceholder)) {
        SetText(Edit8, kNamePlaceholder);
    }
    const auto index = Players().Find(ComboBox1->Text());
    if (!index) {
        return;
    }
    FillFromLine(*index, FromCp932(ComboBox1->Text()));
}

void TForm1::FillFromLine(std::size_t line, const QString& name) {
    const RecalledPlayer player = ReadPlayerFields(Players().Lines()[line]);
    if (player.typeIndex) {
        RadioGroup1->SetItemIndex(*player.typeIndex);
    }
    SetText(Edit4, player.meet);
    SetText(Edit5, player.power);
    SetText(Edit6, player.run);
    SetText(Edit7, player.defense);
    announcer_->Announce(
        RecallAnnouncement(name, FromCp932(PlayerTypeAt(RadioGroup1->ItemIndex()).reportName),
                           {Edit4->text(), Edit5->text(), Edit6->text(), Edit7->text()}));
}

void TForm1::Edit1Change() {
    const std::int32_t sum = WrapAdd(WrapAdd(ValueOf(Edit1), ValueOf(Edit2)), ValueOf(Edit3));
    SetText(Edit0, DecimalText(WrapAdd(sum, 1)));
}

void TForm1::Edit4Change() {
    const std::int32_t sum =
        WrapAdd(WrapAdd(ValueOf(Edit4), ValueOf(Edit5)), WrapAdd(ValueOf(Edit6), ValueOf(Edit7)));
    SetText(Edit00, DecimalText(sum));
}

void TForm1::ClearC1Click() {
    for (QLineEdit* box : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7}) {
        SetText(box, "0");
    }
    SetText(Edit8, kNamePlaceholder);
    // The selector keeps its list: only the selection and the text are reset.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->SetText(kSelectorPlaceholder);
    announcer_->Announce(ClearAnnouncement());
}

void TForm1::Memo1KeyDown(int& key, Qt::KeyboardModifiers shift) {
    const auto held = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (key == Qt::Key_A && held == Qt::ControlModifier) {
        Memo1->selectAll();
    }
}

void TForm1::Memo1KeyPress(QChar& key) {
    // Ctrl+A types the control character 1; it must not reach the text.
    if (key == QChar(1)) {
        key = QChar(0);
    }
}

// --- Closing ----------------------------------------------------------------------------------

void TForm1::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    if (closing_) {
        // A request to end the program while a question of the close is open: the close under
        // way finishes without asking.
        event->ignore();
        return;
    }
    closing_ = true;
    const bool closed = FormClose();
    closing_ = false;
    if (!closed) {
        event->ignore();
        return;
    }
    closed_ = true;
    event->accept();
}

bool TForm1::FormClose() {
    if (list_ != nullptr && list_->isVisible()) {
        list_->SavePlacement();  // the list's place is kept as the window's is
    }
    while (true) {
        SavePendingFiles();
        if (files_.Pending().empty()) {
            break;
        }
        const AfterFailedSave choice = AskAfterFailedSave();
        if (Unattended()) {
            break;  // the journal keeps what could not be saved, for the next start
        }
        if (choice == AfterFailedSave::CloseWithoutSaving) {
            files_.DiscardJournal();
            break;
        }
        if (choice == AfterFailedSave::KeepOpen) {
            // Nothing is released; a later close writes every file again.
            files_.KeepOpen();
            return false;
        }
    }
    if (list_ != nullptr) {
        list_->hide();
    }
    session_->Release();
    files_.Release();
    return true;
}

void TForm1::SaveNow() {
    if (closing_ || closed_) {
        return;  // the close writes the files itself
    }
    SavePendingFiles();
    files_.KeepOpen();
}

void TForm1::SavePendingFiles() {
    // The files fail together when the save lock could not be had: that one error is shown once.
    std::optional<std::string> shown;
    for (const auto& [file, report] : files_.SavePending(Placement())) {
        if (report.rosterMerged) {
            ListRoster();
        }
        if (report.error && report.error->Report() != shown) {
            shown = report.error->Report();
            ReportFailure(*report.error);
        }
    }
}

WindowPlacement TForm1::Placement() const {
    return {x(), y(), Client()->width(), Client()->height()};
}

TForm1::AfterFailedSave TForm1::AskAfterFailedSave() {
    if (Unattended()) {
        return AfterFailedSave::CloseWithoutSaving;  // nobody to answer; the old files stay
    }
    QMessageBox box(
        QMessageBox::Warning, QStringLiteral("Tolvek"),
        QStringLiteral("保存できなかったファイルがあります。\n"
                       "「再試行」でもう一度保存します。"
                       "「保存せずに終了」を選ぶと、保存できなかった内容は失われます。"),
        QMessageBox::NoButton, this);
    box.setTextFormat(Qt::PlainText);
    QPushButton* retry = box.addButton(QStringLiteral("再試行(&R)"), QMessageBox::AcceptRole);
    QPushButton* discard =
        box.addButton(QStringLiteral("保存せずに終了(&D)"), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton(retry);
    box.setEscapeButton(keep);
    box.exec();
    if (box.clickedButton() == retry)
        return AfterFailedSave::Retry;
    if (box.clickedButton() == discard)
        return AfterFailedSave::CloseWithoutSaving;
    return AfterFailedSave::KeepOpen;
}

}  // namespace tolvek
