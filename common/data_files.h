#pragma once
// Where the three data files live. They are named after the executable, so that renaming the
// executable renames its files. A portable copy keeps them beside itself; an installed one (in a
// folder the user may not write, such as /usr/bin or Program Files) keeps them in the user's own
// data folder, under the same names.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/file_error.h"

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

// Where the file name in `path` starts: just past its last separator, or 0 when it has none.
std::size_t FileNameStart(std::string_view path, PathStyle style = PathStyle::Native);

// The hidden name beside the file at `path` that begins with "." then the file's name and ends
// with `suffix`: ".tolvek.txt.lock" for "dir/tolvek.txt" and ".lock".
std::string HiddenNameBeside(const std::string& path, std::string_view suffix);

// Replaces the extension of the path's file name (from its last "." on) with `extension`, or
// appends `extension` when the file name has no ".".
std::string ChangeFileExt(std::string_view path, std::string_view extension,
                          PathStyle style = PathStyle::Native);

// The file the Windows setup writes beside the program it installs, wherever it installs it: a
// copy whose folder holds it is an installed one even where users may write (C:\Tolvek), so
// that its users keep their data apart and none of them writes beside the program.
inline constexpr std::string_view kInstalledMarker = "installed-by-setup.txt";

// What decides where the data files live, as the system tells it.
struct DataFolderFacts {
    bool folderHoldsDataFile = false;  // the executable's folder holds one of the three files
    bool folderWritable = false;       // the user may create files in the executable's folder
    // The executable's folder is in the system's folders of installed programs (Program Files;
    // /usr and /opt on other systems): a copy there is installed even when this user may write
    // there (an administrator's program, root, or Wine, which does not keep users out of it).
    bool folderInPrograms = false;
    // The executable's folder holds kInstalledMarker: installed, as in the programs folder.
    bool folderMarkedInstalled = false;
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
    // The folder is the user's data folder (an installed copy's), which must be the user's own
    // and closed to others before anything is kept in it (see DataFolderRefusal).
    bool userFolder = false;
    // Why the folder may hold no data: nothing is read from it, and every save fails with this
    // error, so that the close asks before anything is lost. None when it may.
    std::optional<FileError> refusal;

    // The files beside the executable.
    static DataFilePaths Beside(std::string_view executable, PathStyle style = PathStyle::Native);
    // The files beside the executable when its folder already holds one of them, or the user may
    // create files there and it is neither in the programs folder nor marked installed by the
    // setup (a portable copy); otherwise in
    // the user's data folder:
    // $XDG_DATA_HOME/tolvek (an absolute XDG_DATA_HOME only, as the XDG base-directory rules
    // say), else $HOME/.local/share/tolvek; %APPDATA%\Tolvek on Windows. Beside the executable
    // when the environment names no such folder: reads work, and saves report their failure.
    // A copy under /usr or /opt is never portable, even when its folder holds a data file: only
    // root can have put one there (a run of `sudo tolvek`), and such a stray file would make
    // every user's copy portable, with files none of them may write. Such a copy without a
    // user's data folder keeps no data at all (a refusal). In Program Files a data file still
    // makes a copy portable, as it did before.
    static DataFilePaths For(std::string_view executable, const DataFolderFacts& facts,
                             PathStyle style = PathStyle::Native);
    // The same with the facts gathered from this system and this process's environment, and
    // the user's data folder refused when it is not safe to keep data in.
    static DataFilePaths Find(std::string_view executable);
};

// True when `realFolder` (a resolved absolute path, no symbolic links) is /usr or /opt or a
// folder inside either, where the system's package manager and `cmake --install` put programs
// (/usr/bin, /usr/local/bin, /opt/tolvek). Whole names count: /usrx is not /usr.
bool IsUnderPosixProgramFolders(std::string_view realFolder);

// What the system says of one folder, for deciding whether data may be kept in it.
struct FolderOwnership {
    std::string path;
    std::uint32_t owner = 0;  // the owning user's id
    std::uint32_t mode = 0;   // the permission bits, with the sticky bit (07777)
    // Its group is the running user's own: the user's primary group, named after the user, with
    // no other member (the private group many systems give each user, often with umask 002).
    bool groupIsUsersOwn = false;
};

// Why data may not be kept in a folder; none when they may. `chain` is the folder itself, then
// each folder above it up to the root (the folders as they really are, links resolved); when
// the folder does not exist yet (`exists` false), the chain starts at the nearest folder above
// it that does. `user` is the running user's id.
// The folder must be the user's own, and no one else may write in it: another user could
// otherwise read and replace the roster, or plant files beside it. A folder above it must be the
// user's or root's, and if others may write in it, sticky (as /tmp is), so that no one else can
// rename the data folder away and put one of their own in its place; the user's own group
// writing there is the user alone.
std::optional<std::string> UnsafeFolderReason(std::span<const FolderOwnership> chain, bool exists,
                                              std::uint32_t user);

// The error that refuses `folder` as a data folder when UnsafeFolderReason finds a reason, from
// the folder's chain as this system tells it and the running user; none when the folder is
// safe, and always none on Windows, whose data folder is closed to others by its access lists.
std::optional<FileError> DataFolderRefusal(const std::string& folder);

}  // namespace tolvek
