// The roster commands: recalling a player line, removing players, overwriting a player's type
// and abilities with what the window shows, and storing the players a CSV file gave. The player
// selector's context menu and the player list both run them. Each change goes through the
// roster session; the file receives it at close, like a stored player.

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <algorithm>
#include <functional>

#include "app/accessibility.h"
#include "app/context_menu_keys.h"
#include "app/controls.h"
#include "app/cp932.h"
#include "app/error_report.h"
#include "app/form1.h"
#include "app/player_csv_questions.h"
#include "app/roster_session.h"
#include "calc/calculation.h"
#include "common/file_error.h"
#include "common/placeholders.h"
#include "store/roster.h"

namespace tolvek {
namespace {

bool ConfirmDeletion(QWidget* parent, const QString& question) {
    // Enter and Escape keep the player: a delete is undone only by a command of its own.
    return AskBeforeLoss(parent, QMessageBox::Question, question, QStringLiteral("はい(&Y)"),
                         QStringLiteral("いいえ(&N)"));
}

}  // namespace

void TForm1::CreateSelectorCommands() {
    DeletePlayerD1 = new QAction(QStringLiteral("選手を削除(&D)"), this);
    DeletePlayerD1->setObjectName(QStringLiteral("DeletePlayerD1"));
    OverwriteU1 = new QAction(QStringLiteral("能力を上書き保存(&U)"), this);
    OverwriteU1->setObjectName(QStringLiteral("OverwriteU1"));
    connect(DeletePlayerD1, &QAction::triggered, this, &TForm1::DeletePlayer);
    connect(OverwriteU1, &QAction::triggered, this, &TForm1::OverwritePlayer);
    CreateHistoryCommands();

    QLineEdit* text = ComboBox1->lineEdit();
    text->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(text, &QLineEdit::customContextMenuRequested, this, &TForm1::ShowSelectorMenu);
    // The text box is the combo box's focus proxy: on a display, keys and keyboard menu
    // requests go to the combo box, which hands them straight to the text box, past its event
    // filters and its menu policy. Both widgets therefore open this menu.
    ComboBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ComboBox1, &QWidget::customContextMenuRequested, this,
            [this, text](const QPoint& position) {
                ShowSelectorMenu(text->mapFrom(ComboBox1, position));
            });
    const auto showAtCaret = [this, text] {
        ShowSelectorMenu(text->inputMethodQuery(Qt::ImCursorRectangle).toRect().bottomLeft());
    };
    new ContextMenuKeys(text, showAtCaret);
    new ContextMenuKeys(ComboBox1, showAtCaret);
}

void TForm1::ShowSelectorMenu(const QPoint& position) {
    // A platform that turns the Menu key into a request of its own asks a second time.
    if (QApplication::activePopupWidget() != nullptr) {
        return;
    }
    QLineEdit* text = ComboBox1->lineEdit();
    QMenu* menu = text->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool stored = SelectedPlayer().has_value();
    DeletePlayerD1->setEnabled(stored);
    OverwriteU1->setEnabled(stored);
    QAction* firstEditingItem = menu->actions().value(0);
    QAction* deleteItem = AddCommandItem(menu, firstEditingItem, DeletePlayerD1);
    QAction* overwriteItem = AddCommandItem(menu, firstEditingItem, OverwriteU1);
    QAction* undoItem = AddCommandItem(menu, firstEditingItem, UndoRosterZ1);
    QAction* redoItem = AddCommandItem(menu, firstEditingItem, RedoRosterY1);
    menu->insertSeparator(firstEditingItem);
    // Undo's U is 能力を上書き保存's; the roster's undo and redo take Z and Y, which no
    // editing item uses.
    KeepMnemonicsOf(menu, {deleteItem, overwriteItem, undoItem, redoItem});
    menu->popup(text->mapToGlobal(position));
}

void TForm1::CreateHistoryCommands() {
    UndoRosterZ1 = new QAction(this);
    UndoRosterZ1->setObjectName(QStringLiteral("UndoRosterZ1"));
    RedoRosterY1 = new QAction(this);
    RedoRosterY1->setObjectName(QStringLiteral("RedoRosterY1"));
    connect(UndoRosterZ1, &QAction::triggered, this,
            [this] { announcer_->Announce(TakeBackStep(*session_)); });
    connect(RedoRosterY1, &QAction::triggered, this,
            [this] { announcer_->Announce(MakeStepAgain(*session_)); });
    // The items name the step they take, whenever the history changes.
    const auto name = [this] {
        UndoRosterZ1->setText(UndoItemText(*session_));
        UndoRosterZ1->setEnabled(session_->CanUndo());
        RedoRosterY1->setText(RedoItemText(*session_));
        RedoRosterY1->setEnabled(session_->CanRedo());
    };
    connect(session_, &RosterSession::HistoryChanged, this, name);
    name();
}

std::optional<std::size_t> TForm1::SelectedPlayer() const {
    // The line a recall of the selector's text would read.
    const std::string name = ComboBox1->Text();
    if (name.empty() || !RosterList()) {
        return std::nullopt;
    }
    return Players().Find(name);
}

void TForm1::DeletePlayer() {
    const std::optional<std::size_t> line = SelectedPlayer();
    if (!line) {
        return;
    }
    DeletePlayers({*line}, this);
}

bool TForm1::DeletePlayers(std::vector<std::size_t> lines, QWidget* asker) {
    if (lines.empty() || !RosterList()) {
        return false;
    }
    const QString name = FromCp932(DisplayName(Players().Line(lines.front())).value_or(""));
    const QString question =
        lines.size() == 1
            ? QStringLiteral("「%1」を名簿から削除しますか?").arg(name)
            : QStringLiteral("選んだ %1 人の選手を名簿から削除しますか?").arg(lines.size());
    if (!ConfirmDeletion(asker, question)) {
        return false;
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    session_->Remove(lines);
    announcer_->Announce(
        lines.size() == 1
            ? DeleteAnnouncement(name)
            : QStringLiteral("%1 人の選手を名簿から削除しました。").arg(lines.size()));
    return true;
}

void TForm1::RecallLine(std::size_t line) {
    const std::optional<std::string_view> name = DisplayName(Players().Line(line));
    if (!name) {
        return;
    }
    if (IsEntered(TextOf(Edit8), kNamePlaceholder)) {
        SetText(Edit8, kNamePlaceholder);
    }
    // The selector names the recalled player, as after picking it there, so that a report
    // names it too; setting the text recalls nothing by itself.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->SetText(*name);
    FillFromLine(line, FromCp932(*name));
}

void TForm1::OverwritePlayer() {
    if (const std::optional<std::size_t> line = SelectedPlayer()) {
        OverwriteLine(*line, ComboBox1->Text());
    }
}

void TForm1::OverwriteLine(std::size_t line, const std::string& name) {
    // Written as a calculation stores a new player: the ability boxes cleaned first, so that an
    // empty box or one holding a blank cannot shift the fields of the line.
    for (QLineEdit* box : {Edit4, Edit5, Edit6, Edit7}) {
        CleanBox(box);
    }
    session_->Replace(line, PlayerLine(name, RadioGroup1->ItemIndex(), TextOf(Edit4),
                                       TextOf(Edit5), TextOf(Edit6), TextOf(Edit7)));
    announcer_->Announce(OverwriteAnnouncement(FromCp932(name)));
}

bool TForm1::ImportPlayers(const CsvImport& read, QWidget* asker) {
    if (!RosterList()) {
        return false;
    }
    const std::optional<ImportEdits> edits = AskWhatToImport(asker, read, Players());
    if (!edits) {
        return false;
    }
    session_->Import(*edits);
    const QString done = QStringLiteral("%1 人を追加し、%2 人を上書きしました。")
                             .arg(edits->added.size())
                             .arg(edits->overwritten.size());
    // The notice is spoken as it opens; a notification as well would say it twice.
    ShowNotice(asker, done);
    return true;
}

std::optional<WindowSettings> TForm1::SettingsOf(const WindowSection& window) const {
    return files_.ReadSettings(window);
}

void TForm1::WriteSettingsOf(const WindowSection& window, const WindowPlacement& placement) {
    try {
        files_.WriteSettings(window, placement);
    } catch (const FileError& error) {
        ReportFailure(error);
    }
}

}  // namespace tolvek
