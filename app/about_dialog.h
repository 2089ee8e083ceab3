#pragma once
// What the バージョン情報 (About) box says: the version, where the data files are, and the
// licences of the program and of the Qt libraries it runs on.

#include <QString>

namespace tolvek {

struct DataFilePaths;

// The box's text, shown as plain text (a path may hold anything, markup included). `files`
// is null when the program does not know its data files (nothing is then saved).
QString AboutText(const DataFilePaths* files);

}  // namespace tolvek
