#pragma once
// Opening a widget's context menu from the keyboard.

#include <QKeyEvent>
#include <QObject>
#include <QWidget>
#include <functional>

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

}  // namespace tolvek
