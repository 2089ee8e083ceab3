#pragma once
// How failures reach the user: one message box titled "Tolvek" with a stop icon and an OK
// button, and the program goes on. When the program is being ended from outside (a signal,
// the end of the desktop session) nobody can answer a box: reports then go to the standard
// error stream.

#include <QMessageBox>
#include <QString>

class QWidget;

namespace tolvek {

// The message as the box shows it: a full stop is appended after the first line's last
// character when that sorts above "."; the lines after it (the path and the system's reason)
// stay as they are.
QString ErrorReportText(const QString& message);

void ShowErrorReport(QWidget* parent, const QString& message);
// News that is no failure (something recovered): an information box, or the standard error
// stream when nobody can answer.
void ShowNotice(QWidget* parent, const QString& message);

// A question whose `yes` cannot be undone: Enter and Escape both choose `no`, so that only a
// deliberate choice loses anything. True when the user chose `yes`.
bool AskBeforeLoss(QWidget* parent, QMessageBox::Icon icon, const QString& question,
                   const QString& yes, const QString& no);

// From now on, reports go to the standard error stream and nothing asks the user anything.
void EndUnattended();
bool Unattended();

// While one exists, reports go to the standard error stream and nothing asks the user anything:
// a save that someone outside waits for (the desktop session's), which no box may hold up.
class UnattendedScope {
public:
    UnattendedScope();
    ~UnattendedScope();
    UnattendedScope(const UnattendedScope&) = delete;
    UnattendedScope& operator=(const UnattendedScope&) = delete;
};

}  // namespace tolvek
