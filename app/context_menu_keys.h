#pragma once
// Using a widget's context menu from the keyboard: opening it, and choosing a command by its
// mnemonic letter.

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <initializer_list>

namespace tolvek {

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
        show_();
        return true;
    }

private:
    std::function<void()> show_;
};

// `text` without its mnemonic marker (the first "&" that is not part of a literal "&&").
inline QString WithoutMnemonic(QString text) {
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
