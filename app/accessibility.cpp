#include "app/accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>

#include "app/controls.h"
#include "app/cp932.h"
#include "calc/player_type.h"

namespace tolvek {
namespace {

// The selector as an editable combo box whose name is its own accessible name, not its text.
// Children as Qt gives them for every combo box: the list, then the text field.
class SelectorAccessible : public QAccessibleWidget {
public:
    explicit SelectorAccessible(QComboBox* selector)
        : QAccessibleWidget(selector, QAccessible::ComboBox) {}

    int childCount() const override { return Selector()->lineEdit() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override {
        if (index == 0) {
            return QAccessible::queryAccessibleInterface(Selector()->view());
        }
        if (index == 1 && Selector()->lineEdit()) {
            return QAccessible::queryAccessibleInterface(Selector()->lineEdit());
        }
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) {
            return -1;
        }
        if (child->object() == Selector()->view()) {
            return 0;
        }
        if (Selector()->lineEdit() && child->object() == Selector()->lineEdit()) {
            return 1;
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        QLineEdit* text = Selector()->lineEdit();
        if (text && text->isVisible() &&
            QRect(text->mapToGlobal(QPoint(0, 0)), text->size()).contains(x, y)) {
            return child(1);
        }
        return nullptr;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return Selector()->currentText();
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = Selector()->view()->isVisible();
        s.editable = Selector()->isEditable();
        return s;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    void doAction(const QString& actionName) override {
        if (actionName != showMenuAction() && actionName != pressAction()) {
            return;
        }
        if (Selector()->view()->isVisible()) {
            Selector()->hidePopup();
        } else {
            Selector()->showPopup();
        }
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* Selector() const { return static_cast<QComboBox*>(widget()); }
};

// The announcer is a notification: screen readers speak a notification when it is shown.
class AnnouncerAccessible : public QAccessibleWidget {
public:
    explicit AnnouncerAccessible(QWidget* announcer)
        : QAccessibleWidget(announcer, QAccessible::Notification) {}
};

// A line edit whose text is one run of attributes. Qt 6.4's own interface for a line edit
// reports an empty run at every offset, and a screen reader that reads the text by runs (Orca
// does when the focus arrives) then speaks it one character short: "4" for 40, nothing for 0.
// The rest is what Qt's interface does, through the line edit's public functions; edits go
// through the line edit's own editing, so its validator and undo apply to them too.
class WholeTextLineEditAccessible : public QAccessibleWidget,
                                    public QAccessibleTextInterface,
                                    public QAccessibleEditableTextInterface {
public:
    explicit WholeTextLineEditAccessible(QLineEdit* box)
        : QAccessibleWidget(box, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        if (type == QAccessible::EditableTextInterface) {
            return static_cast<QAccessibleEditableTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        QString text;
        if (t == QAccessible::Value) {
            text = Shown();
        }
        if (text.isEmpty()) {
            text = QAccessibleWidget::text(t);
        }
        if (text.isEmpty() && t == QAccessible::Description) {
            text = Box()->placeholderText();
        }
        return text;
    }

    void setText(QAccessible::Text t, const QString& text) override {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        Box()->selectAll();
        Box()->insert(text);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !Box()->isReadOnly();
        s.readOnly = Box()->isReadOnly();
        s.selectableText = true;
        s.passwordEdit = Box()->echoMode() != QLineEdit::Normal;
        return s;
    }

    // The whole text is one run, with no attributes of its own.
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && Box()->hasSelectedText()) {
            *startOffset = Box()->selectionStart();
            *endOffset = Box()->selectionEnd();
        }
    }
    int selectionCount() const override { return Box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) {
            Box()->deselect();
        }
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0) {
            Box()->setSelection(startOffset, endOffset - startOffset);
        }
    }

    int cursorPosition() const override { return Box()->cursorPosition(); }
    void setCursorPosition(int position) override { Box()->setCursorPosition(position); }

    QString text(int startOffset, int endOffset) const override {
        if (startOffset > endOffset) {
            return {};
        }
        return Shown().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(Box()->text().size()); }

    QRect characterRect(int offset) const override {
        const QString shown = Shown();
        if (offset < 0 || offset >= shown.size()) {
            return {};
        }
        // From the font's advances, measured from where the box draws its cursor (which
        // follows the text as it scrolls in a narrow box).
        const QFontMetrics metrics = Box()->fontMetrics();
        const int cursor = Box()->cursorPosition();
        const QRect cursorArea = Box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int x = cursorArea.center().x() + metrics.horizontalAdvance(shown.left(offset)) -
                      metrics.horizontalAdvance(shown.left(cursor));
        const QRect local(x, cursorArea.top(), metrics.horizontalAdvance(shown.at(offset)),
                          cursorArea.height());
        return QRect(Box()->mapToGlobal(local.topLeft()), local.size());
    }

    int offsetAtPoint(const QPoint& point) const override {
        return Box()->cursorPositionAt(Box()->mapFromGlobal(point));
    }

    void scrollToSubstring(int startIndex, int) override { Box()->setCursorPosition(startIndex); }

    void deleteText(int startOffset, int endOffset) override {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString& text) override {
        replaceText(offset, offset, text);
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        if (Box()->isReadOnly()) {
            return;
        }
        Box()->setSelection(startOffset, endOffset - startOffset);
        Box()->insert(text);
    }

private:
    QLineEdit* Box() const { return static_cast<QLineEdit*>(widget()); }

    // What the box shows: a password box's characters are not told.
    QString Shown() const {
        switch (Box()->echoMode()) {
        case QLineEdit::Normal:
            return Box()->text();
        case QLineEdit::NoEcho:
            return {};
        default:
            return QString(Box()->text().size(), QLatin1Char('*'));
        }
    }
};

QAccessibleInterface* CreateAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(TComboBox::staticMetaObject.className())) {
        return new SelectorAccessible(static_cast<TComboBox*>(object));
    }
    if (className == QLatin1String(Announcer::staticMetaObject.className())) {
        return new AnnouncerAccessible(static_cast<Announcer*>(object));
    }
    // Every line edit, a subclass of Qt's own too (Qt asks for each class up the hierarchy).
    if (className == QLatin1String("QLineEdit")) {
        return new WholeTextLineEditAccessible(static_cast<QLineEdit*>(object));
    }
    // A plain widget that is a window of its own (the player list) is a frame, named by its
    // title, as a main window is; Qt gives it the role of a filler.
    if (className == QLatin1String("QWidget") && object->isWidgetType() &&
        static_cast<QWidget*>(object)->windowType() == Qt::Window) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    return nullptr;
}

// Qt keeps the interface it made for an object; one made before the factory was installed (when
// assistive technology listened while the window was built) is replaced.
template <class Wanted>
void UseOwnInterface(QObject* object) {
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(object);
    if (made && !dynamic_cast<Wanted*>(made)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

// While a screen reader listens to the keys, Qt's AT-SPI bridge holds back each key press and
// release until the screen reader has seen it, then posts it again. A posted key press is offered
// as a shortcut once more, so Alt, which the menu bar already saw go down before the R of Alt+R
// ran its command, seems to go down a second time, alone; the menu bar then takes the keyboard
// (as for a lone Alt) when Alt is released, and the next keys go into the menu. That second
// offer reaches the focused control as a posted (not spontaneous) event, where the real one is
// spontaneous; it is taken here as an ordinary key, so it goes no further to the menu bar.
class IgnoreRepeatedAltPress : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride && !event->spontaneous() &&
            watched == QApplication::focusWidget() &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt) {
            event->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// While an input method composes (さとう not yet committed), a chord such as Alt+R reaches the
// program as Alt alone: the input method keeps the letter. The menu bar would then take the
// keyboard when Alt is released, and its items are commands that the next letter runs (x
// would close the window). Alt going down while the focused control composes goes no further
// to the menu bar; the composition stays as it is. (Committing it there was tried: ibus with
// Mozc then commits the text a second time on its own, and fcitx5 still keeps the letter.)
class KeepAltWhileComposing : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::InputMethod) {
            const bool composes =
                !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
            composing_ = composes ? watched : nullptr;
        } else if (event->type() == QEvent::FocusOut && watched == composing_) {
            composing_ = nullptr;  // Qt ends the composition when the focus leaves
        } else if (event->type() == QEvent::ShortcutOverride && composing_ == watched &&
                   watched == QApplication::focusWidget() &&
                   static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt) {
            event->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QObject> composing_;  // the control that shows a composition, if any
};

// A line edit reached by Tab selects its text, an empty one too, while Qt delivers the focus to
// it, and Qt tells assistive technology of the focus only afterwards. A screen reader that hears
// of the selection and the caret first takes the box as focused already and then says nothing
// of the focus: an empty box was silent on the first Tab pass (a box holding text is spoken
// with its selected text all the same). An empty box has nothing to select: while assistive
// technology listens, it takes the focus as from any other cause, which moves nothing, so that
// the focus is the first news of it.
class QuietFocusForEmptyBoxes : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (box == nullptr || event->type() != QEvent::FocusIn || !QAccessible::isActive() ||
            !box->text().isEmpty() || !box->inputMask().isEmpty() ||
            static_cast<QFocusEvent*>(event)->reason() == Qt::OtherFocusReason) {
            return QObject::eventFilter(watched, event);
        }
        QFocusEvent quiet(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(box, &quiet);
        return true;
    }
};

void SendFocusEvent() {
    if (QWidget* focus = QApplication::focusWidget()) {
        QAccessibleEvent event(focus, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace

void InstallAccessibleInterfaces() {
    static const bool installed = [] {
        QAccessible::installFactory(&CreateAccessible);
        qApp->installEventFilter(new QuietFocusForEmptyBoxes(qApp));
        return true;
    }();
    (void)installed;
}

void NameCaptionedBox(QLabel* label, QWidget* box, const QString& name) {
    box->setAccessibleName(name);
    label->setAccessibleName(name);
}

void NameTypeButtons(TRadioGroup* group) {
    const QList<QRadioButton*> buttons =
        group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    for (int index = 0; index < buttons.size() && index < kPlayerTypeCount; ++index) {
        buttons[index]->setAccessibleName(FromCp932(PlayerTypeAt(index).reportName));
    }
}

void KeepSelectorName(TComboBox* selector, const QString& name) {
    InstallAccessibleInterfaces();
    UseOwnInterface<SelectorAccessible>(selector);
    selector->setAccessibleName(name);
}

void ReportFocusAfterMenuCommands(QMenuBar* menu) {
    // The menu bar emits this before the command's own handlers run, so the screen reader hears
    // where the focus is first and then anything the command announces.
    QObject::connect(menu, &QMenuBar::triggered, menu, &SendFocusEvent);
}

void KeepAltChordsOutOfTheMenuBar(QWidget* window) {
    // The filter goes with the window; the application forgets a filter that is destroyed.
    qApp->installEventFilter(new IgnoreRepeatedAltPress(window));
    qApp->installEventFilter(new KeepAltWhileComposing(window));
}

Announcer::Announcer(QWidget* parent) : QWidget(parent) {
    InstallAccessibleInterfaces();
    UseOwnInterface<AnnouncerAccessible>(this);
    setObjectName(QStringLiteral("Announcer"));
    setGeometry(0, 0, 0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Hidden until the first message, so that showing the window announces nothing.
    setVisible(false);
}

void Announcer::Announce(const QString& message) {
    setAccessibleName(message);
    // Becoming visible is what makes a screen reader speak a notification.
    hide();
    show();
}

QString ReportAnnouncement(const QString& report) {
    QString lines = report;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return QStringLiteral("計算しました。\n") + lines.trimmed();
}

QString RecallAnnouncement(const QString& name, const QString& typeName,
                           const QStringList& abilities) {
    const QString kAbilityNames[] = {QStringLiteral("ミート"), QStringLiteral("パワー"),
                                     QStringLiteral("走力"), QStringLiteral("守備力")};
    QStringList parts{typeName};
    for (qsizetype i = 0; i < abilities.size() && i < 4; ++i) {
        parts << kAbilityNames[i] + QLatin1Char(' ') + abilities[i];
    }
    return QStringLiteral("「%1」を呼び出しました。").arg(name) + parts.join(QStringLiteral("、"));
}

QString PlanAppliedAnnouncement(const QStringList& counts, const QString& typeName) {
    const QString kCountNames[] = {QStringLiteral("打"), QStringLiteral("走"),
                                   QStringLiteral("守")};
    QStringList parts;
    for (qsizetype i = 0; i < counts.size() && i < 3; ++i) {
        parts << kCountNames[i] + QLatin1Char(' ') + counts[i];
    }
    return (parts << typeName).join(QStringLiteral("、"));
}

QString ClearAnnouncement() {
    return QStringLiteral("クリアしました。");
}

QString DeleteAnnouncement(const QString& name) {
    return QStringLiteral("「%1」を名簿から削除しました。").arg(name);
}

QString OverwriteAnnouncement(const QString& name) {
    return QStringLiteral("「%1」の能力を上書き保存しました。").arg(name);
}

}  // namespace tolvek
