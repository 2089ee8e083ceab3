#pragma once
// How failures reach the user: one message box titled "Tolvek" with a stop icon and an OK
// button, and the program goes on.

#include <QString>

class QWidget;

namespace tolvek {

// The message as the box shows it: a full stop is appended after a last character that sorts
// above ".".
QString ErrorReportText(const QString& message);

void ShowErrorReport(QWidget* parent, const QString& message);

}  // namespace tolvek
