/*
 * Answers the copy shortcut in message boxes through one event filter on the application object,
 * so a box needs no code of its own. The filter finds the box a key press belongs to, has its text
 * composed and puts that on the clipboard.
 */
#include "app/message_box_copy.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>

namespace tolvek {
namespace {

class MessageBoxCopy : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress ||
            !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            return false;
        }
        // The key may reach a child such as a button, so the box is looked up as that widget's
        // window. Watched objects that are no widgets give null and pass on.
        const auto* widget = qobject_cast<QWidget*>(watched);
        const auto* box = widget ? qobject_cast<const QMessageBox*>(widget->window()) : nullptr;
        if (!box) {
            return false;
        }
        QGuiApplication::clipboard()->setText(MessageBoxCopyText(*box));
        return true;  // handled once, not again for each parent the key would travel to
    }
};

QString WithoutMnemonic(QString caption) {
    // A doubled ampersand means a literal one, so it is parked as \x01 while the single marks go:
    // "A&&B(&C)" becomes "A&B(C)".
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return caption;
}

}  // namespace

QString MessageBoxCopyText(const QMessageBox& box) {
    const QString rule = QStringLiteral("---------------------------\n");
    QString text =
        rule + box.windowTitle() + QLatin1Char('\n') + rule + box.text() + QLatin1Char('\n') + rule;
    if (!box.informativeText().isEmpty()) {
        text += box.informativeText() + QLatin1Char('\n') + rule;
    }
    for (const QAbstractButton* button : box.buttons()) {
        text += WithoutMnemonic(button->text()) + QStringLiteral("   ");
    }
    return text + QLatin1Char('\n') + rule;
}

void LetMessageBoxesCopyTheirText() {
    // The application object must exist by now; it also owns the filter.
    qApp->installEventFilter(new MessageBoxCopy(qApp));
}

}  // namespace tolvek
