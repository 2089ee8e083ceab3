#pragma once
// What a screen reader is told about the window beyond what Qt's widgets tell by themselves.
//
// On Linux a screen reader reads the window over AT-SPI, which Qt feeds from each widget's
// accessible interface:
//  - a box that a QLabel is the buddy of is "labelled by" that label, and screen readers speak
//    the label's accessible name rather than the box's own; the captions are single characters
//    (two boxes are captioned 走, two 守), so each caption label carries the full name as well;
//  - Qt names an editable combo box by its current text on Linux; the selector keeps its name
//    and gives its text as its value;
//  - a menu-bar command leaves the screen reader on the menu item although the keyboard focus
//    never left the control it was in;
//  - Qt 6.4 has no announcement event; a notification (an AT-SPI object with the notification
//    role becoming visible) is what screen readers speak at once without moving the focus.

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QMenuBar;

namespace tolvek {

class TComboBox;
class TRadioGroup;

// Gives `box` and its caption `label` the same accessible name.
void NameCaptionedBox(QLabel* label, QWidget* box, const QString& name);

// Gives assistive technology the program's own interfaces: every line edit made from now on,
// in any window and in Qt's own dialogs, has an accessible text that is one run of attributes,
// so that a screen reader reads the whole value (Qt's own line edit reports empty runs; see the
// .cpp), and an empty one is told focused before anything else of it, so that it is spoken
// when Tab reaches it; the selector and the announcer answer as described below. Runs once, before the
// first window is built; later calls do nothing.
void InstallAccessibleInterfaces();

// Names each type button by its full type name, from the table of player types.
void NameTypeButtons(TRadioGroup* group);

// Keeps `selector`'s accessible name whatever its text, and gives the text as its value.
void KeepSelectorName(TComboBox* selector, const QString& name);

// After each command chosen on `menu`, tells assistive technology where the keyboard focus is.
void ReportFocusAfterMenuCommands(QMenuBar* menu);

// While `window` lives, keeps a chord with Alt (Alt+R, Alt+1, ...) from leaving the keyboard in
// the menu bar when a screen reader listens to the keys (see IgnoreRepeatedAltPress in the .cpp)
// or while an input method composes (KeepAltWhileComposing).
void KeepAltChordsOutOfTheMenuBar(QWidget* window);

// An invisible notification that assistive technology speaks whenever it is given a message.
// It occupies no space and draws nothing.
class Announcer : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget* parent);
    void Announce(const QString& message);
    QString Message() const { return accessibleName(); }
};

// What is announced when a report has been appended: the report's lines, after a short word
// that says what happened.
QString ReportAnnouncement(const QString& report);

// What is announced after the other commands: the result, since the focus stays where it was.
// A recall names the player, the type and the four abilities now in the boxes (meet, power,
// run, defense).
QString RecallAnnouncement(const QString& name, const QString& typeName,
                           const QStringList& abilities);
// What the planner put into the window: the three counts and the type they are for.
QString PlanAppliedAnnouncement(const QStringList& counts, const QString& typeName);
QString ClearAnnouncement();
QString DeleteAnnouncement(const QString& name);
QString OverwriteAnnouncement(const QString& name);

}  // namespace tolvek
