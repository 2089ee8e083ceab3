#pragma once
// Using a widget's context menu from the keyboard: opening it, and choosing a command by its
// mnemonic letter.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <initializer_list>

namespace tolvek {

// A menu opened from the keyboard stands on its first enabled item, highlighted, as the
// keyboard user expects; a screen reader speaks it at once, where a menu standing on no item
// says nothing until an arrow key is pressed.
inline void StandOnFirstEnabledItem(QMenu* menu) {
    for (QAction* item : menu->actions()) {
        if (!item->isSeparator() && item->isVisible() && item->isEnabled()) {
            menu->setActiveAction(item);
            return;
        }
    }
}

// The keys that ask for a context menu from the keyboard: the Menu key and Shift+F10. Not
// every platform turns them into a context menu request for the focused widget.
class ContextMenuKeys : public QObject {
public:
    ContextMenuKeys(QWidget* watched, std::function<void()> show)
        : QObject(watched), show_(std::move(show)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A platform's own request for a menu from the keyboard.
        if (event->type() == QEvent::ContextMenu &&
            static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
            ShowFromKeyboard();
            return true;
        }
        if (event->type() != QEvent::KeyPress) {
            return QObject::eventFilter(watched, event);
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto held = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                              Qt::AltModifier | Qt::MetaModifier);
        const bool menuKey = key->key() == Qt::Key_Menu && held == Qt::NoModifier;
        const bool shiftF10 = key->key() == Qt::Key_F10 && held == Qt::ShiftModifier;
        if (!menuKey && !shiftF10) {
            return QObject::eventFilter(watched, event);
        }
        ShowFromKeyboard();
        return true;
    }

private:
    void ShowFromKeyboard() {
        show_();
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            StandOnFirstEnabledItem(menu);
        }
    }

    std::function<void()> show_;
};

// An item of `menu` that runs `command`, placed before `before` (at the end when null). Each
// opening of a context menu gets items of its own: Qt keeps one accessible object per action,
// tied to the first menu that showed it, and a screen reader hears nothing of the same action
// in a later menu.
inline QAction* AddCommandItem(QMenu* menu, QAction* before, QAction* command) {
    auto* item = new QAction(command->text(), menu);
    item->setObjectName(command->objectName());
    item->setEnabled(command->isEnabled());
    QObject::connect(item, &QAction::triggered, command, &QAction::trigger);
    menu->insertAction(before, item);
    return item;
}

// `text` without its mnemonic marker (the first "&" that is not part of a literal "&&"). A
// Japanese text names its letter in brackets after the words, "切り取り(&T)": the bracketed
// letter goes too, since without its underline it would only mislead.
inline QString WithoutMnemonic(QString text) {
    for (qsizetype i = 0; i + 3 < text.size(); ++i) {
        if (text[i] == QLatin1Char('(') && text[i + 1] == QLatin1Char('&') &&
            text[i + 2] != QLatin1Char('&') && text[i + 3] == QLatin1Char(')')) {
            return text.remove(i, 4);
        }
    }
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            continue;
        }
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;  // a literal ampersand
            continue;
        }
        text.remove(i, 1);
        break;
    }
    return text;
}

// The commands added to a standard editing menu keep their letters to themselves: a standard
// item with the same mnemonic loses its underline (its shortcut key still works). While two
// items share a letter, pressing it only moves between them and triggers neither, so the
// letter a command shows would never run it.
inline void KeepMnemonicsOf(QMenu* menu, std::initializer_list<QAction*> commands) {
    for (QAction* item : menu->actions()) {
        const QKeySequence letter = QKeySequence::mnemonic(item->text());
        if (letter.isEmpty()) {
            continue;
        }
        for (const QAction* command : commands) {
            if (item != command && QKeySequence::mnemonic(command->text()) == letter) {
                item->setText(WithoutMnemonic(item->text()));
                break;
            }
        }
    }
}

}  // namespace tolvek
