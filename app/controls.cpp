#include "app/controls.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextCursor>

#include "app/cp932.h"

namespace tolvek {

std::string TextOf(const QLineEdit* edit) { return ToCp932(edit->text()); }

void SetText(QLineEdit* edit, std::string_view cp932) { edit->setText(FromCp932(cp932)); }

// --- TRadioGroup ------------------------------------------------------------------------------

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
    auto* row = new QHBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        buttons_->addButton(button, i);
        row->addWidget(button);
    }
    buttons_->setExclusive(true);
}

int TRadioGroup::ItemIndex() const { return buttons_->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
    if (QAbstractButton* button = buttons_->button(index)) {
        button->setChecked(true);
    }
}

// --- TComboBox --------------------------------------------------------------------------------

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // Typed text stays exactly as typed: no inline completion, no new entry on Enter, and
    // duplicates allowed so that Enter never jumps to an entry that differs only in case.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    setDuplicatesEnabled(true);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TComboBox::Change);
    connect(this, &QComboBox::activated, this, &TComboBox::Change);
}

std::string TComboBox::Text() const { return ToCp932(currentText()); }

void TComboBox::SetText(std::string_view cp932) { setEditText(FromCp932(cp932)); }

void TComboBox::SetItems(const std::vector<std::string_view>& names) {
    const QString text = currentText();
    QStringList items;
    items.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string_view name : names) {
        items.append(FromCp932(name));
    }
    clear();
    addItems(items);
    // Filling an empty list selects its first entry; the selector shows no entry until the
    // user picks one.
    setCurrentIndex(-1);
    setEditText(text);
}

void TComboBox::AddItem(std::string_view name) {
    const QString text = currentText();
    const int index = currentIndex();
    addItem(FromCp932(name));
    if (currentIndex() != index) {
        setCurrentIndex(index);
        setEditText(text);
    }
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
    emit KeyDown(key, event->modifiers());
    if (key == 0) {
        event->accept();
        return;
    }
    if (event->text().size() == 1) {
        QChar ch = event->text().front();
        emit KeyPress(ch);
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
