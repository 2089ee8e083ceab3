#pragma once
// What the program's entry does once the application object exists (the start-up benchmark and
// the window tests do the same).

namespace tolvek {

// The program's name, and the window's own font as every window's default: the error reports
// and questions are Japanese too, and a widget's first text layout, made in the default font
// before the widget is given its own, then finds that font already loaded instead of loading
// a second one. Message boxes copy their text on Ctrl+C.
void SetUpApplication();

}  // namespace tolvek
