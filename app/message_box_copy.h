#pragma once
// Ctrl+C in a message box copies what it says: its title, its text and its buttons, between
// dashed lines, the way message boxes on Windows do. Qt offers this on Windows only; here every
// message box of the program does, so that a user can paste an error report into a mail (and
// the real-display tests read the boxes the same way).

#include <QString>

class QMessageBox;

namespace tolvek {

// The text that Ctrl+C puts on the clipboard for `box`.
QString MessageBoxCopyText(const QMessageBox& box);

// Installs the Ctrl+C handling for every message box of the application.
void LetMessageBoxesCopyTheirText();

}  // namespace tolvek
