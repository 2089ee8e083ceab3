#include "app/controls.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QValidator>

#include "app/accessibility.h"
#include "app/cp932.h"
#include "calc/number_text.h"
#include "calc/player_type.h"

namespace tolvek {

QStringList PlayerTypeCaptions() {
    QStringList captions;
    for (int index = 0; index < kPlayerTypeCount; ++index) {
        const std::string_view caption = PlayerTypeAt(index).caption;
        captions << QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
    }
    return captions;
}

std::string TextOf(const QLineEdit* edit) {
    return ToCp932(edit->text());
}

void SetText(QLineEdit* edit, std::string_view cp932) {
    edit->setText(FromCp932(cp932));
}

// --- TRadioGroup ------------------------------------------------------------------------------

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, const QFont& font,
                         QWidget* parent)
    : QGroupBox(parent), buttons_(new QButtonGroup(this)) {
    setFont(font);
    setTitle(caption);
    auto* row = new QHBoxLayout(this);
    // The caption already leaves room above the buttons; the style's default margins would add
    // some 15 empty pixels that push every row below the selector down.
    row->setContentsMargins(6, 0, 6, 2);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        buttons_->addButton(button, i);
        row->addWidget(button);
        button->installEventFilter(this);
    }
    buttons_->setExclusive(true);
    KeepTabOnCheckedButton();
}

QAbstractButton* TRadioGroup::Item(int index) const {
    return buttons_->button(index);
}

bool TRadioGroup::eventFilter(QObject* watched, QEvent* event) {
    // A button's own mnemonic "animates" a click: it shows the button pressed and checks it
    // only some 100 ms later, so a command given right after Alt+k would still see the old
    // item. The item is chosen now instead, with the focus moved to it as the click would.
    // An ambiguous mnemonic (two controls with the same letter) is left to the button: it
    // moves the focus only.
    if (event->type() == QEvent::Shortcut) {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button && buttons_->id(button) >= 0 &&
            !static_cast<QShortcutEvent*>(event)->isAmbiguous() && button->isEnabled()) {
            button->setFocus(Qt::ShortcutFocusReason);
            button->click();
            return true;
        }
    }
    // A button taking the focus makes itself the Tab stop; once the focus has left the button
    // again, the checked one takes that place back.
    if (event->type() == QEvent::FocusOut) {
        MakeCheckedButtonTheTabStop();
    }
    return QGroupBox::eventFilter(watched, event);
}

int TRadioGroup::ItemIndex() const {
    return buttons_->checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
    if (QAbstractButton* button = buttons_->button(index)) {
        button->setChecked(true);
    }
}

// --- Number boxes -----------------------------------------------------------------------------

namespace {

// Answers the input method's questions for a number box: no input method text. Qt 6's
// QLineEdit says it accepts input method text whenever it is enabled and editable, whatever
// its Qt::WA_InputMethodEnabled attribute, and ibus and fcitx decide from that answer whether
// to compose the key presses they see.
class NoInputMethodText : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::InputMethodQuery) {
            return false;
        }
        auto* box = static_cast<QWidget*>(watched);
        auto* query = static_cast<QInputMethodQueryEvent*>(event);
        for (int bit = 0; bit < 32; ++bit) {
            const auto asked =
                static_cast<Qt::InputMethodQuery>(query->queries().toInt() & (1u << bit));
            if (asked == Qt::ImEnabled) {
                query->setValue(asked, false);
            } else if (asked) {
                query->setValue(asked, box->inputMethodQuery(asked));
            }
        }
        query->accept();
        return true;
    }
};

// The line edit hands every change, typed, pasted, dropped or set, to its validator, and takes
// the text the validator gives back, with the cursor where it was: each character replaced
// keeps its length.
class HalfWidthDigits : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override {
        input = QString::fromStdU16String(WithHalfWidthDigits(input.toStdU16String()));
        return Acceptable;
    }
};

}  // namespace

void TakeDigitsHalfWidth(QLineEdit* box) {
    box->setValidator(new HalfWidthDigits(box));
}

CleanNumber CleanBox(QLineEdit* box) {
    CleanNumber number = Clean(TextOf(box));
    if (number.boxText) {
        SetText(box, *number.boxText);
    }
    return number;
}

TNumberBox::TNumberBox(QWidget* parent) : QLineEdit(parent) {
    InstallAccessibleInterfaces();
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
    installEventFilter(new NoInputMethodText(this));
    TakeDigitsHalfWidth(this);
}

// --- TRadioGroup: Tab lands on the checked button ----------------------------------------------
// Qt lets Tab into a group of exclusive buttons stop only at the button that last had the focus.
// After the program checks another one (a recall), that is an unchecked button, and the arrow
// keys would start from there. The checked button is made the group's only Tab stop whenever
// the check moves and whenever the focus leaves a button.

void TRadioGroup::KeepTabOnCheckedButton() {
    connect(buttons_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) {
            MakeCheckedButtonTheTabStop();
        }
    });
    // The focus leaving a button is seen by the group's event filter, installed on every button.
}

void TRadioGroup::MakeCheckedButtonTheTabStop() {
    const QAbstractButton* checked = buttons_->checkedButton();
    if (!checked) {
        return;
    }
    for (QAbstractButton* button : buttons_->buttons()) {
        const Qt::FocusPolicy policy = button->focusPolicy();
        button->setFocusPolicy(button == checked ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                                 : Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
}

// --- TComboBox --------------------------------------------------------------------------------

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // QComboBox connects its text box's editingFinished (the focus leaving it, Enter) to a
    // handler that selects the entry equal to the text, other than the current one, and emits
    // activated() as if the user had picked it. Only the user's typing and picking select.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    // Typed text stays exactly as typed: no inline completion, no new entry on Enter, and
    // duplicates allowed so that Enter never jumps to an entry that differs only in case.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    setDuplicatesEnabled(true);
    // Lists can be very long: never measure every entry, and lay the popup out uniformly.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (auto* list = qobject_cast<QListView*>(view())) {
        list->setUniformItemSizes(true);
    }
    connect(lineEdit(), &QLineEdit::textEdited, this, &TComboBox::Change);
    // A pick from the list, or a step through it with the arrow keys or the wheel.
    connect(this, &QComboBox::activated, this, &TComboBox::Change);
}

std::string TComboBox::Text() const {
    // A picked entry keeps its own bytes, even those that do not decode to Unicode.
    const int index = currentIndex();
    if (index >= 0 && itemText(index) == currentText()) {
        const QVariant bytes = itemData(index, kCp932Role);
        if (bytes.isValid()) {
            return bytes.toByteArray().toStdString();
        }
    }
    return ToCp932(currentText());
}

void TComboBox::SetText(std::string_view cp932) {
    setEditText(FromCp932(cp932));
}

// --- TMemo ------------------------------------------------------------------------------------

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
}

std::string TMemo::Text() const {
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return ToCp932(text);
}

void TMemo::AppendAndShowEnd(std::string_view cp932) {
    QString text = FromCp932(cp932);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    setTextCursor(cursor);  // caret at the end, nothing selected
    ensureCursorVisible();
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    if (onKeyDown_) {
        onKeyDown_(key, event->modifiers());
    }
    if (key == 0) {
        event->accept();
        return;
    }
    if (event->text().size() == 1 && onKeyPress_) {
        QChar ch = event->text().front();
        onKeyPress_(ch);
        if (ch.isNull()) {
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

// --- Anchors ----------------------------------------------------------------------------------

Anchors::Anchors(QWidget* client) : QObject(client), client_(client) {
    client_->installEventFilter(this);
}

void Anchors::Add(QWidget* control, int anchors) {
    entries_.push_back({control, anchors, 0, 0});
    Record(entries_.back());
}

void Anchors::SetBounds(QWidget* control, int left, int top, int width, int height) {
    control->setGeometry(left, top, width, height);
    if (Entry* entry = Find(control)) {
        Record(*entry);
    }
}

Anchors::Entry* Anchors::Find(QWidget* control) {
    for (Entry& entry : entries_) {
        if (entry.control == control) {
            return &entry;
        }
    }
    return nullptr;
}

void Anchors::Record(Entry& entry) const {
    const QRect g = entry.control->geometry();
    entry.right = client_->width() - (g.x() + g.width());
    entry.bottom = client_->height() - (g.y() + g.height());
}

void Anchors::Apply(const Entry& entry) const {
    QRect g = entry.control->geometry();
    const int w = client_->width();
    const int h = client_->height();
    if (entry.anchors & AnchorRight) {
        if (entry.anchors & AnchorLeft) {
            g.setWidth(std::max(0, w - entry.right - g.x()));
        } else {
            g.moveLeft(w - entry.right - g.width());
        }
    }
    if (entry.anchors & AnchorBottom) {
        if (entry.anchors & AnchorTop) {
            g.setHeight(std::max(0, h - entry.bottom - g.y()));
        } else {
            g.moveTop(h - entry.bottom - g.height());
        }
    }
    entry.control->setGeometry(g);
}

bool Anchors::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) {
        for (const Entry& entry : entries_) {
            if (entry.control) {
                Apply(entry);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tolvek
