#pragma once
// What the program's entry does once the application object exists (the start-up benchmark and
// the window tests do the same).

namespace tolvek {

// The program's name, and the window's own font as every window's default: the error reports
// and questions are Japanese too, and a widget's first text layout, made in the default font
// before the widget is given its own, then finds that font already loaded instead of loading
// a second one. Qt's own texts are Japanese. Message boxes copy their text on Ctrl+C.
void SetUpApplication();

// Whether this system can run the program without damaging its files: the data files are
// Shift-JIS, so a system that cannot convert it would store every Japanese name as "?". When
// it cannot, the user is told why and the program must end before reading any file.
bool SystemCanKeepTheFiles();

}  // namespace tolvek
