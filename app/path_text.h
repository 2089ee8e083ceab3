#pragma once
// A path between Qt and the file functions of the core libraries, both ways, in one place. The
// core takes the system's own file-name bytes on Linux (which need not be UTF-8) and UTF-8 on
// Windows, where files are opened by wide-character names.

#include <QString>
#include <string>
#include <string_view>

namespace tolvek {

std::string PathBytes(const QString& path);
QString PathText(std::string_view bytes);

}  // namespace tolvek
