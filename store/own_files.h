#pragma once
// The program's own files, which a file the user names for something else (a CSV export) must
// never replace: the executable, its three data files, and what it keeps beside them (the
// save lock, journals, temporaries and in-place copies, all hidden names that begin with "."
// and a data file's name, and a kept damaged journal).

#include <optional>
#include <string>

#include "common/data_files.h"
#include "common/file_error.h"

namespace tolvek {

inline constexpr const char* kIsADataFile = "このプログラムのデータファイルです";
inline constexpr const char* kIsBesideADataFile =
    "このプログラムがデータファイルのそばに置くファイルの名前です";

// Why `target` may not be written over: a FileError(Create) naming it and which of the program's
// files it is; none when it is none of them. Paths are compared as files, not as text, so that
// a link, a hard link or another spelling of the path is caught too. `executable` and the
// paths may be empty (the system could not tell): an empty one names nothing.
std::optional<FileError> OwnFileRefusal(const std::string& target, const std::string& executable,
                                        const DataFilePaths& paths);

}  // namespace tolvek
