#pragma once
// Where the three data files live. They are named after the executable, so that renaming the
// executable renames its files. A portable copy keeps them beside itself; an installed one (in a
// folder the user may not write, such as /usr/bin or Program Files) keeps them in the user's own
// data folder, under the same names.

#include <optional>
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

// What decides where the data files live, as the system tells it.
struct DataFolderFacts {
    bool folderHoldsDataFile = false;  // the executable's folder holds one of the three files
    bool folderWritable = false;       // the user may create files in the executable's folder
    // The executable's folder is in the system's folder of installed programs (Program Files):
    // a copy there is installed even when this user may write there (an administrator's
    // program, or Wine, which does not keep users out of it).
    bool folderInPrograms = false;
    // The environment; none when the variable is not set.
    std::optional<std::string> xdgDataHome;  // XDG_DATA_HOME
    std::optional<std::string> home;         // HOME
    std::optional<std::string> appData;      // APPDATA (Windows)
};

struct DataFilePaths {
    std::string roster;    // the executable's name with ".txt", in `folder`
    std::string settings;  // the roster path with ".ini"
    std::string templ;     // the settings path with "f.txt" in place of its extension
    std::string folder;    // the folder that holds the three files

    // The files beside the executable.
    static DataFilePaths Beside(std::string_view executable, PathStyle style = PathStyle::Native);
    // The files beside the executable when its folder already holds one of them, or the user may
    // create files there and it is not in the programs folder (a portable copy); otherwise in
    // the user's data folder:
    // $XDG_DATA_HOME/tolvek (an absolute XDG_DATA_HOME only, as the XDG base-directory rules
    // say), else $HOME/.local/share/tolvek; %APPDATA%\Tolvek on Windows. Beside the executable
    // when the environment names no such folder: reads work, and saves report their failure.
    static DataFilePaths For(std::string_view executable, const DataFolderFacts& facts,
                             PathStyle style = PathStyle::Native);
    // The same with the facts gathered from this system and this process's environment.
    static DataFilePaths Find(std::string_view executable);
};

}  // namespace tolvek
