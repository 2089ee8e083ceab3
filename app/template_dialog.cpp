/*
 * Edits a report template held as CP932 lines, with a live preview and a list of placeholders to
 * insert. The lines are decoded into the editor with plain line breaks, and each edit sends the
 * text back through the CP932 conversion and the caller's fill function into the preview. Pressing
 * OK first looks for a character the conversion would lose, then hands the lines to the caller's
 * save function, and the dialog closes only if that succeeds. The check must come before the
 * conversion, because afterwards a lost character can no longer be found.
 */
#include "app/template_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/context_menu_keys.h"
#include "app/controls.h"
#include "app/cp932.h"
#include "app/error_report.h"
#include "app/fonts.h"
#include "calc/calculation.h"
#include "calc/player_type.h"
#include "calc/report.h"
#include "common/file_error.h"
#include "common/file_io.h"
#include "store/roster.h"

namespace tolvek {
namespace {

// In the order the report fills them.
const char* const kPlaceholders[] = {"[name]", "[type]", "[bat]", "[run]", "[def]", "[m0]",
                                     "[p0]",   "[r0]",   "[d0]",  "[m1]",  "[p1]",  "[r1]",
                                     "[d1]",   "[m2]",   "[p2]",  "[r2]",  "[d2]"};

// The editor shows each line followed by a line break, so that a last empty line survives.
QString EditableText(const TStringList& lines) {
    QString text = FromCp932(lines.Text());
    // The lines "a" and "" arrive as "a\r\n\r\n" and are shown as "a\n\n"; Lines() turns the
    // breaks back.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

// Enter in the placeholder list inserts the current placeholder. A list passes Enter on to
// its dialog, whose default button is OK: the template would be saved and the editor closed.
class EnterInsertsPlaceholder : public QObject {
public:
    // The list becomes the parent, so the filter lives as long as the list and nobody else has to
    // delete it.
    EnterInsertsPlaceholder(QListWidget* list, std::function<void()> insert)
        : QObject(list), insert_(std::move(insert)) {
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return QObject::eventFilter(watched, event);
        }
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) {
            return QObject::eventFilter(watched, event);
        }
        // Returning true keeps the key from the list as well as from the dialog, so the list
        // cannot also report an activation and insert the placeholder twice.
        insert_();
        return true;
    }

private:
    std::function<void()> insert_;
};

}  // namespace

// Walks whole code points but counts in UTF-16 units: in "a😀" the emoji is found at position 1 and
// is 2 units long. Stepping by code point keeps a surrogate pair from being tested as two halves.
std::optional<UnsaveableCharacter> FirstCharacterNotSaveable(const QString& text) {
    int position = 0;
    for (const char32_t code : text.toUcs4()) {
        const QString character = QString::fromUcs4(&code, 1);
        if (code == 0 || !ToExactCp932(character)) {
            return UnsaveableCharacter{character, position};
        }
        position += static_cast<int>(character.size());
    }
    return std::nullopt;
}

TemplateDialog::TemplateDialog(const TStringList& lines, Fill fill, Save save, QWidget* parent)
    : QDialog(parent), fill_(std::move(fill)), save_(std::move(save)) {
    setWindowTitle(QStringLiteral("テンプレートの編集"));
    Editor = new QPlainTextEdit(this);
    Editor->setObjectName(QStringLiteral("Editor"));
    Editor->setFont(ControlFont());
    Editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next control, so the keyboard can leave the editor; a tab character
    // cannot be typed here.
    Editor->setTabChangesFocus(true);
    Editor->setPlainText(EditableText(lines));
    Editor->setAccessibleName(QStringLiteral("テンプレート"));

    Placeholders = new QListWidget(this);
    Placeholders->setObjectName(QStringLiteral("Placeholders"));
    for (const char* placeholder : kPlaceholders) {
        Placeholders->addItem(QString::fromLatin1(placeholder));
    }
    Placeholders->setAccessibleName(QStringLiteral("差し込み項目"));
    Placeholders->setMaximumWidth(Placeholders->sizeHintForColumn(0) * 2 + 24);
    auto* insert = new QPushButton(QStringLiteral("挿入(&I)"), this);
    insert->setObjectName(QStringLiteral("Insert"));
    // An auto-default button takes over as the dialog's default while it has the focus; without
    // this, Enter there would no longer mean OK.
    insert->setAutoDefault(false);

    Preview = new QPlainTextEdit(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setFont(ControlFont());
    Preview->setReadOnly(true);
    Preview->setTabChangesFocus(true);
    Preview->setAccessibleName(QStringLiteral("プレビュー"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));

    auto* editorLabel = new QLabel(QStringLiteral("テンプレート(&E)"), this);
    editorLabel->setBuddy(Editor);
    auto* previewLabel = new QLabel(QStringLiteral("プレビュー(&P)"), this);
    previewLabel->setBuddy(Preview);
    auto* side = new QVBoxLayout;
    side->addWidget(Placeholders);
    side->addWidget(insert);
    auto* top = new QHBoxLayout;
    top->addWidget(Editor, 1);
    top->addLayout(side);
    auto* page = new QVBoxLayout(this);
    page->addWidget(editorLabel);
    page->addLayout(top, 2);
    page->addWidget(previewLabel);
    page->addWidget(Preview, 1);
    page->addWidget(buttons);
    resize(560, 420);

    // Connected only after the editor has its first text and Preview exists, since ShowPreview
    // writes to Preview. The first preview is therefore made by the explicit call at the end.
    connect(Editor, &QPlainTextEdit::textChanged, this, &TemplateDialog::ShowPreview);
    connect(Placeholders, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { InsertPlaceholder(item->text()); });
    const auto insertCurrent = [this] {
        // Without a current item there is nothing to insert, and both the button and Enter do
        // nothing.
        if (QListWidgetItem* item = Placeholders->currentItem()) {
            InsertPlaceholder(item->text());
        }
    };
    connect(insert, &QPushButton::clicked, this, insertCurrent);
    new EnterInsertsPlaceholder(Placeholders, insertCurrent);
    connect(buttons, &QDialogButtonBox::accepted, this, &TemplateDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TemplateDialog::reject);
    ShowPreview();
}

// "a\nb" in the editor becomes "a\r\nb" before the conversion. The text is not checked here: the
// preview calls this on every edit, and accept() does its check beforehand.
TStringList TemplateDialog::Lines() const {
    QString text = Editor->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    TStringList lines;
    lines.SetText(ToCp932(text));
    return lines;
}

// Goes through Lines() rather than the raw editor text, so the fill gets the same bytes that would
// be saved. Setting the preview's text starts no further round, as only the editor's changes are
// connected.
void TemplateDialog::ShowPreview() {
    QString report = FromCp932(fill_(Lines().Text()));
    report.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Preview->setPlainText(report);
}

void TemplateDialog::InsertPlaceholder(const QString& placeholder) {
    // Focus first: a screen reader speaks a text change of the focused control only.
    Editor->setFocus();
    // Replaces the selection if there is one, and the resulting text change refreshes the preview.
    Editor->insertPlainText(placeholder);
}

void TemplateDialog::WarnNotSaveable(const UnsaveableCharacter& found) {
    // Saved, it would become "?": the user corrects it first.
    const QString& character = found.character;
    // A NUL has no visible form, so the message names it instead.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tolvek"),
                    QStringLiteral("「%1」は Shift-JIS で保存できません。\n"
                                   "この文字を直してから OK を押してください。")
                        .arg(character == QChar(0) ? QStringLiteral("NUL") : character),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    // The character selected where the keyboard is: typing replaces it, and a screen reader
    // reads what is to be corrected.
    QTextCursor cursor = Editor->textCursor();
    // The first call drops the old selection and sets the anchor, the second extends from it:
    // position 1 and size 2 select units 1 to 3. The position still fits, because the modal box
    // kept the user from editing meanwhile.
    cursor.setPosition(found.position);
    cursor.setPosition(found.position + static_cast<int>(character.size()),
                       QTextCursor::KeepAnchor);
    Editor->setTextCursor(cursor);
    Editor->setFocus();
}

// Reports one character per press of OK, so a text with several needs several rounds. Nothing is
// saved until none is left.
void TemplateDialog::accept() {
    if (const std::optional<UnsaveableCharacter> found =
            FirstCharacterNotSaveable(Editor->toPlainText())) {
        WarnNotSaveable(*found);
        return;
    }
    if (save_(Lines())) {
        QDialog::accept();
    }
}

}  // namespace tolvek
