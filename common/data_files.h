#pragma once
// Where the three data files live: beside the executable, named after it, so that renaming the
// executable renames its files.

#include <string>
#include <string_view>

namespace tolvek {

enum class PathStyle {
    Posix,    // "/" separates folders
    Windows,  // "\", "/" and ":" separate; the path is UTF-8 (the system's wide-character
              // names), where no byte of a multi-byte character is an ASCII one
#ifdef _WIN32
    Native = Windows,
#else
    Native = Posix,
#endif
};

// Replaces the extension of the path's file name (from its last "." on) with `extension`, or
// appends `extension` when the file name has no ".".
std::string ChangeFileExt(std::string_view path, std::string_view extension,
                          PathStyle style = PathStyle::Native);

struct DataFilePaths {
    std::string roster;    // the executable's path with ".txt"
    std::string settings;  // the roster path with ".ini"
    std::string templ;     // the settings path with "f.txt" in place of its extension

    static DataFilePaths Beside(std::string_view executable, PathStyle style = PathStyle::Native);
};

}  // namespace tolvek
