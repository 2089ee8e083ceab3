#pragma once
// The window asks for its design font "ＭＳ Ｐゴシック" by name; on systems without it, Japanese
// gothic fonts that are commonly installed stand in.

#include <QFont>

namespace tolvek {

// Registers the stand-ins once per process.
void RegisterFontSubstitutes();

// The window's own font (12 pixels) and the font of its controls (19 pixels).
QFont FormFont();
QFont ControlFont();

}  // namespace tolvek
