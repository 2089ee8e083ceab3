// The window's commands that open another window: the template editor (the output box's context
// menu), the planner, the data files' folder, the player list and the About box (the menu bar).
// Each window's own file holds only that window.

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QUrl>

#include "app/about_dialog.h"
#include "app/accessibility.h"
#include "app/comparison_window.h"
#include "app/context_menu_keys.h"
#include "app/controls.h"
#include "app/cp932.h"
#include "app/error_report.h"
#include "app/form1.h"
#include "app/path_text.h"
#include "app/planner_dialog.h"
#include "app/player_list_window.h"
#include "app/template_dialog.h"
#include "calc/calculation.h"
#include "calc/player_type.h"
#include "calc/report.h"
#include "common/file_error.h"
#include "common/integer.h"

namespace tolvek {

// --- The output box's context menu -----------------------------------------------------------

void TForm1::CreateTemplateCommand() {
    EditTemplateT1 = new QAction(QStringLiteral("テンプレートを編集(&T)..."), this);
    EditTemplateT1->setObjectName(QStringLiteral("EditTemplateT1"));
    connect(EditTemplateT1, &QAction::triggered, this, &TForm1::EditTemplate);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QPlainTextEdit::customContextMenuRequested, this, &TForm1::ShowMemoMenu);
    new ContextMenuKeys(Memo1, [this] { ShowMemoMenu(Memo1->cursorRect().center()); });
}

void TForm1::ShowMemoMenu(const QPoint& position) {
    // A platform that turns the Menu key into a request of its own asks a second time.
    if (QApplication::activePopupWidget() != nullptr) {
        return;
    }
    QMenu* menu = Memo1->createStandardContextMenu(position);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    QAction* editItem = AddCommandItem(menu, nullptr, EditTemplateT1);
    // The template editor stays the last item; 比較に追加 comes just before it.
    QAction* compareItem = AddCommandItem(menu, editItem, CompareK1);
    KeepMnemonicsOf(menu, {editItem, compareItem});  // Cut's T is テンプレートを編集's
    menu->popup(Memo1->viewport()->mapToGlobal(position));
}

ReportValues TForm1::PreviewValues() const {
    // What a calculation would fill the report with, read without cleaning any box.
    const auto clean = [](const QLineEdit* box) { return Clean(TextOf(box)); };
    const CleanInputs inputs{clean(Edit1), clean(Edit2), clean(Edit3), clean(Edit4),
                             clean(Edit5), clean(Edit6), clean(Edit7)};
    return ValuesFor(ReportName(BlankControlCharacters(TextOf(Edit8)),
                                BlankControlCharacters(ComboBox1->Text())),
                     RadioGroup1->ItemIndex(), inputs);
}

bool TForm1::SaveEditedTemplate(const TStringList& lines) {
    // One question at most: a file that could not be read was not read at all, so it always
    // counts as changed too.
    if (files_.TemplateWriteLosesUnread()) {
        if (!AskOverwriteUnreadTemplate()) {
            return false;
        }
    } else if (files_.TemplateChangedOnDisk() && !AskOverwriteChangedTemplate()) {
        return false;
    }
    try {
        files_.ReplaceTemplate(lines);
    } catch (const FileError& error) {
        ReportFailure(error);
        return false;
    }
    return true;
}

bool TForm1::AskOverwriteUnreadTemplate() {
    return AskBeforeLoss(this, QMessageBox::Warning,
                         QStringLiteral("テンプレートのファイル %1 には、読み込めなかった内容が"
                                        "あります。\n上書きすると、その内容は失われます。"
                                        "上書きしますか?")
                             .arg(QString::fromUtf8(Files().templ)),
                         QStringLiteral("上書き(&O)"), QStringLiteral("キャンセル"));
}

bool TForm1::AskOverwriteChangedTemplate() {
    return AskBeforeLoss(this, QMessageBox::Warning,
                         QStringLiteral("テンプレートのファイル %1 は、読み込んだ後に変更されて"
                                        "います。\n上書きすると、その変更は失われます。"
                                        "上書きしますか?")
                             .arg(QString::fromUtf8(Files().templ)),
                         QStringLiteral("上書き(&O)"), QStringLiteral("キャンセル"));
}

void TForm1::EditTemplate() {
    TemplateDialog dialog(
        TemplateList(),
        [this](std::string_view text) { return FillTemplate(text, PreviewValues()); },
        [this](const TStringList& lines) { return SaveEditedTemplate(lines); }, this);
    dialog.exec();
}

// --- The comparison of players ---------------------------------------------------------------
// The player list fills it with stored players; the output box's 比較に追加 adds what the last
// calculation gave, so that a planned player can be held against the stored ones.

void TForm1::CreateComparisonCommand() {
    CompareK1 = new QAction(QStringLiteral("比較に追加(&K)"), this);
    CompareK1->setObjectName(QStringLiteral("CompareK1"));
    CompareK1->setEnabled(false);  // until 計算 has given new abilities
    connect(CompareK1, &QAction::triggered, this, &TForm1::AddResultToComparison);
}

ComparisonWindow& TForm1::OpenComparison() {
    if (comparison_ == nullptr) {
        comparison_ = new ComparisonWindow(this, *session_, *this);
    }
    comparison_->show();
    comparison_->raise();
    comparison_->activateWindow();
    return *comparison_;
}

void TForm1::ComparePlayers(const std::vector<std::size_t>& lines) {
    OpenComparison().ShowLines(lines);
}

void TForm1::AddResultToComparison() {
    if (!calculated_) {
        return;
    }
    const ReportValues& values = calculated_->values;
    const QString name = values.name.empty() ? QStringLiteral("計算結果") : FromCp932(values.name);
    if (!OpenComparison().AddPlayer(name, calculated_->typeIndex, values.next)) {
        ShowNotice(
            comparison_,
            QStringLiteral("比較できるのは %1 人までです。").arg(ComparisonWindow::kMaxPlayers));
    }
}

// --- The menu bar's planner command ------------------------------------------------------------

void TForm1::CreatePlannerCommand() {
    GoalG1 = MainMenu1->addAction(QStringLiteral("目標(&G)"));
    GoalG1->setObjectName(QStringLiteral("GoalG1"));
    connect(GoalG1, &QAction::triggered, this, &TForm1::GoalG1Click);
}

void TForm1::GoalG1Click() {
    // The abilities as 計算 would use them; the boxes themselves are left as typed.
    const auto value = [](const QLineEdit* box) { return Clean(TextOf(box)).value; };
    PlannerDialog dialog(RadioGroup1->ItemIndex(),
                         {value(Edit4), value(Edit5), value(Edit6), value(Edit7)}, this);
    if (dialog.exec() != QDialog::Accepted || !dialog.ShownPlan()) {
        return;
    }
    // The plan holds for the dialog's type: 計算 must use the same one.
    RadioGroup1->SetItemIndex(dialog.TypeIndex());
    const Counts& counts = dialog.ShownPlan()->counts;
    SetText(Edit1, DecimalText(counts.batting));
    SetText(Edit2, DecimalText(counts.running));
    SetText(Edit3, DecimalText(counts.fielding));
    // Of the three boxes a screen reader would hear at most the focused one change.
    announcer_->Announce(PlanAppliedAnnouncement(
        {Edit1->text(), Edit2->text(), Edit3->text()},
        FromCp932(PlayerTypeAt(RadioGroup1->ItemIndex()).reportName)));
}

// --- The data files' folder ---------------------------------------------------------------
// Before the first save of an installed program the folder does not exist yet; the command
// then says where it will be, and creates nothing. A refused folder is not opened: the command
// says again why it is not used.

void TForm1::CreateDataFolderCommand() {
    DataFolderD1 = MainMenu1->addAction(QStringLiteral("データの場所(&D)"));
    DataFolderD1->setObjectName(QStringLiteral("DataFolderD1"));
    connect(DataFolderD1, &QAction::triggered, this, &TForm1::DataFolderD1Click);
}

void TForm1::DataFolderD1Click() {
    if (!files_.HasFiles()) {
        ShowNotice(this,
                   QStringLiteral("実行ファイルの場所がわからないため、データは保存されません。"));
        return;
    }
    if (Files().refusal) {
        ShowErrorReport(this, QString::fromUtf8(Files().refusal->Report()));
        return;
    }
    const QString folder = PathText(Files().folder);
    if (!QFileInfo(folder).isDir()) {
        ShowNotice(
            this,
            QStringLiteral(
                "データはまだ保存されていません。最初の保存で次のフォルダーに保存されます。\n%1")
                .arg(folder));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()))) {
        ShowErrorReport(this,
                        QStringLiteral("データのフォルダーを開けませんでした\n%1").arg(folder));
    }
}


// --- The player list -------------------------------------------------------------------------

void TForm1::CreatePlayerListCommand() {
    ListL1 = MainMenu1->addAction(QStringLiteral("選手一覧(&L)"));
    ListL1->setObjectName(QStringLiteral("ListL1"));
    connect(ListL1, &QAction::triggered, this, &TForm1::ListL1Click);
}

void TForm1::ListL1Click() {
    if (!RosterList()) {
        return;
    }
    if (list_ == nullptr) {
        list_ = new PlayerListWindow(this, *session_, *this);
    }
    list_->show();
    list_->raise();
    list_->activateWindow();
}

// --- The ヘルプ menu ----------------------------------------------------------------------------

void TForm1::CreateHelpMenu() {
    QMenu* help = MainMenu1->addMenu(QStringLiteral("ヘルプ(&H)"));
    help->setObjectName(QStringLiteral("HelpH1"));
    AboutA1 = help->addAction(QStringLiteral("バージョン情報(&A)"));
    AboutA1->setObjectName(QStringLiteral("AboutA1"));
    AboutQtQ1 = help->addAction(QStringLiteral("Qt について(&Q)"));
    AboutQtQ1->setObjectName(QStringLiteral("AboutQtQ1"));
    connect(AboutA1, &QAction::triggered, this, &TForm1::AboutA1Click);
    connect(AboutQtQ1, &QAction::triggered, this, [this] { QMessageBox::aboutQt(this); });
}

void TForm1::AboutA1Click() {
    QMessageBox box(QMessageBox::Information, QStringLiteral("バージョン情報"),
                    AboutText(files_.HasFiles() ? &Files() : nullptr), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace tolvek
