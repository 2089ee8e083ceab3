/*
 * Chooses the folder for the three data files, names them after the executable, and judges whether
 * the user's data folder may hold data. Find gathers facts from the file system and the
 * environment, For turns them into paths without touching either, and Beside derives the names for
 * whichever folder wins. Only when For picks the user's data folder does Find call
 * DataFolderRefusal, which on POSIX systems has UnsafeFolderReason judge the owner and mode of
 * each folder up to the root.
 */
#include "common/data_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/file_io.h"

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tolvek {

namespace {

bool IsSeparator(char c, PathStyle style) {
    return c == '/' || (style == PathStyle::Windows && (c == '\\' || c == ':'));
}

// The executable's folder as a path: "." for a bare name, and a root or drive kept whole.
std::string FolderOf(std::string_view executable, PathStyle style) {
    const std::size_t start = FileNameStart(executable, style);
    if (start == 0) {
        return ".";
    }
    std::string_view folder = executable.substr(0, start);
    // The trailing separator goes unless it is part of a root or drive: "/usr/bin/tolvek" gives
    // "/usr/bin", but "/tolvek" keeps "/" and "C:\a.exe" keeps "C:\", because a bare "C:" means
    // another folder on Windows.
    if (folder.size() > 1 && folder.back() != ':' &&
        !(style == PathStyle::Windows && folder.size() == 3 && folder[1] == ':')) {
        folder.remove_suffix(1);
    }
    return std::string(folder);
}

bool IsAbsolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

// `base` with `name` appended as a folder, without doubling a separator it ends with.
std::string Join(std::string base, std::string_view name, PathStyle style) {
    // `base` must not be empty, since back() reads its last character. Callers pass a checked
    // environment value, a folder built from one, or the result of FolderOf, which is "." at the
    // least.
    if (base.back() != '/' && !(style == PathStyle::Windows && base.back() == '\\')) {
        base += style == PathStyle::Windows ? '\\' : '/';
    }
    return base.append(name);
}

// The user's data folder for Tolvek; none when the environment names none.
std::optional<std::string> UserDataFolder(const DataFolderFacts& facts, PathStyle style) {
    if (style == PathStyle::Windows) {
        if (facts.appData && !facts.appData->empty()) {
            return Join(*facts.appData, "Tolvek", style);
        }
        return std::nullopt;
    }
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base-directory rules say.
    if (facts.xdgDataHome && IsAbsolute(*facts.xdgDataHome)) {
        return Join(*facts.xdgDataHome, "tolvek", style);
    }
    // HOME is also tried when XDG_DATA_HOME is set but empty or relative. A relative HOME is
    // passed over too, so the result never depends on the working directory.
    if (facts.home && IsAbsolute(*facts.home)) {
        return Join(*facts.home, ".local/share/tolvek", style);
    }
    return std::nullopt;
}

std::optional<std::string> Environment(const char* name) {
#ifdef _WIN32
    // The wide-character form: the narrow one is in the system's code page, not UTF-8.
    const std::wstring wide(name, name + std::strlen(name));
    const wchar_t* value = _wgetenv(wide.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    const std::u8string utf8 = std::filesystem::path(value).u8string();
    return std::string(utf8.begin(), utf8.end());
#else
    const char* value = std::getenv(name);
    // A variable set to nothing comes back as an empty string, not as none; UserDataFolder turns
    // it away.
    return value ? std::optional<std::string>(value) : std::nullopt;
#endif
}

// Permission bits as POSIX defines them.
constexpr std::uint32_t kGroupOrOtherWrite = 0022;
constexpr std::uint32_t kOtherWrite = 0002;
constexpr std::uint32_t kSticky = 01000;
constexpr std::uint32_t kRoot = 0;

std::string Octal(std::uint32_t mode) {
    char text[8];
    // The mask leaves at most four octal digits, so the text and its terminator fit the buffer: a
    // sticky 01777 prints as "1777".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::optional<std::string> DataFolderReason(const FolderOwnership& folder, std::uint32_t user) {
    if (folder.owner != user) {
        return "ほかのユーザー (ID " + std::to_string(folder.owner) + ") のフォルダーです";
    }
    // Group writing counts here even for the user's private group, and the sticky bit excuses
    // nothing: 0775 & 0022 leaves 0020, a refusal, while 0755 leaves 0.
    if ((folder.mode & kGroupOrOtherWrite) != 0) {
        return "ほかのユーザーも書き込めるフォルダーです (アクセス権 " + Octal(folder.mode) + ")";
    }
    return std::nullopt;
}

std::optional<std::string> FolderAboveReason(const FolderOwnership& folder, std::uint32_t user) {
    if (folder.owner != user && folder.owner != kRoot) {
        return "上位のフォルダー " + folder.path + " はほかのユーザー (ID " +
               std::to_string(folder.owner) + ") のものです";
    }
    // Looser than for the data folder itself: with the user's own group, 0775 & 0002 is 0 and
    // passes; with another group, 0775 & 0022 is 0020 and is refused. A folder of mode 01777
    // passes by its sticky bit, which keeps other users from renaming entries they do not own.
    const std::uint32_t othersWrite = folder.groupIsUsersOwn ? kOtherWrite : kGroupOrOtherWrite;
    if ((folder.mode & othersWrite) != 0 && (folder.mode & kSticky) == 0) {
        return "上位のフォルダー " + folder.path + " はほかのユーザーも書き込めます (アクセス権 " +
               Octal(folder.mode) + ")";
    }
    return std::nullopt;
}

#ifndef _WIN32
// The running user's private group (see FolderOwnership::groupIsUsersOwn); none when the user
// has none.
std::optional<gid_t> PrivateGroupOf(uid_t user) {
    const passwd* account = ::getpwuid(user);
    if (account == nullptr) {
        return std::nullopt;
    }
    // Copied, because the record belongs to the C library and a later account lookup may overwrite
    // it.
    const std::string name = account->pw_name;
    const gid_t gid = account->pw_gid;
    const group* entry = ::getgrgid(gid);
    if (entry == nullptr || name != entry->gr_name) {
        return std::nullopt;
    }
    // The list ends with a null pointer. The user's own name may stand in it; another name makes
    // the group a shared one.
    for (char* const* member = entry->gr_mem; *member != nullptr; ++member) {
        if (name != *member) {
            return std::nullopt;
        }
    }
    return gid;
}

// The folder (or, when it does not exist, the nearest existing folder above it) and each folder
// above it, links resolved; empty when even that cannot be found or read.
std::vector<FolderOwnership> ChainOf(std::filesystem::path folder, bool& exists,
                                     std::optional<gid_t> privateGroup) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Recorded before the climb, which ends at an existing folder either way: the caller must know
    // whether the chain starts at the data folder or above it.
    exists = fs::exists(folder, error);
    // With only /home/u present, /home/u/.local/share/tolvek climbs to /home/u. The root has no
    // relative part, so the climb ends there at the latest.
    while (!fs::exists(folder, error) && folder.has_relative_path()) {
        folder = folder.parent_path();
    }
    fs::path real = fs::canonical(folder, error);
    std::vector<FolderOwnership> chain;
    if (error) {
        return chain;
    }
    while (true) {
        struct stat info {};
        if (::stat(real.c_str(), &info) != 0) {
            return {};
        }
        chain.push_back({real.string(), static_cast<std::uint32_t>(info.st_uid),
                         static_cast<std::uint32_t>(info.st_mode & 07777),
                         privateGroup == info.st_gid});
        if (!real.has_relative_path()) {
            return chain;
        }
        real = real.parent_path();
    }
}
#endif

}  // namespace

std::size_t FileNameStart(std::string_view path, PathStyle style) {
    // `i` stays one past the character tested, so the unsigned index cannot wrap and is itself the
    // answer: "dir/tolvek" gives 4. A path ending in a separator gives its own size, an empty file
    // name.
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1], style)) {
            return i;
        }
    }
    return 0;
}

std::string HiddenNameBeside(const std::string& path, std::string_view suffix) {
    const std::size_t nameStart = FileNameStart(path);
    std::string hidden = path.substr(0, nameStart);
    hidden.append(1, '.').append(path, nameStart).append(suffix);
    return hidden;
}

bool IsUnderPosixProgramFolders(std::string_view realFolder) {
    for (const std::string_view top : {std::string_view("/usr"), std::string_view("/opt")}) {
        // The size is tested first, so "/usr" itself passes without a read past its end; in
        // "/usrx" the character after the prefix is "x", and it fails.
        if (realFolder.starts_with(top) &&
            (realFolder.size() == top.size() || realFolder[top.size()] == '/')) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> UnsafeFolderReason(std::span<const FolderOwnership> chain, bool exists,
                                              std::uint32_t user) {
    // The nearest folder with a reason is the one reported. When the data folder does not exist,
    // entry 0 is already a folder above it and gets the looser rule, so one still to be created
    // under a sticky, root-owned /tmp passes.
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const std::optional<std::string> reason =
            exists && i == 0 ? DataFolderReason(chain[i], user) : FolderAboveReason(chain[i], user);
        if (reason) {
            return reason;
        }
    }
    return std::nullopt;
}

std::optional<FileError> DataFolderRefusal(const std::string& folder) {
#ifdef _WIN32
    (void)folder;
    return std::nullopt;
#else
    bool exists = false;
    const uid_t user = ::geteuid();
    const std::vector<FolderOwnership> chain =
        ChainOf(NativePath(folder), exists, PrivateGroupOf(user));
    if (chain.empty()) {
        return std::nullopt;  // nothing there to check: creating the folder reports why
    }
    if (std::optional<std::string> reason =
            UnsafeFolderReason(chain, exists, static_cast<std::uint32_t>(user))) {
        return FileError(FileError::Kind::DataFolder, folder, std::move(*reason));
    }
    return std::nullopt;
#endif
}

std::string ChangeFileExt(std::string_view path, std::string_view extension, PathStyle style) {
    std::size_t dot = std::string_view::npos;
    // The last dot wins, and a separator clears it, so dots in folder names do not count:
    // "tolvek-1.2" becomes "tolvek-1.txt", while "/my.app/tolvek" gets the extension appended.
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '.') {
            dot = i;
        } else if (IsSeparator(c, style)) {
            dot = std::string_view::npos;
        }
    }
    std::string result(path.substr(0, dot == std::string_view::npos ? path.size() : dot));
    result.append(extension);
    return result;
}

DataFilePaths DataFilePaths::Beside(std::string_view executable, PathStyle style) {
    DataFilePaths paths;
    // Each name is made from the one before: "tolvek.exe" gives "tolvek.txt", then "tolvek.ini",
    // then "tolvekf.txt", as the replaced extension includes its dot.
    paths.roster = ChangeFileExt(executable, ".txt", style);
    paths.settings = ChangeFileExt(paths.roster, ".ini", style);
    paths.templ = ChangeFileExt(paths.settings, "f.txt", style);
    paths.folder = FolderOf(executable, style);
    return paths;
}

DataFilePaths DataFilePaths::For(std::string_view executable, const DataFolderFacts& facts,
                                 PathStyle style) {
    // Under /usr or /opt only root can have left a data file (see the header).
    const bool systemInstalled = style == PathStyle::Posix && facts.folderInPrograms;
    const bool installedPlace = facts.folderInPrograms || facts.folderMarkedInstalled;
    // A data file already there outweighs Program Files and the setup's marker, but not /usr or
    // /opt. Without one, a writable folder that holds the marker still sends the data to the
    // user's folder.
    const bool portable = !systemInstalled &&
                          (facts.folderHoldsDataFile || (facts.folderWritable && !installedPlace));
    const std::optional<std::string> folder =
        portable ? std::nullopt : UserDataFolder(facts, style);
    if (!folder) {
        DataFilePaths paths = Beside(executable, style);
        if (systemInstalled) {
            paths.refusal =
                FileError(FileError::Kind::DataFolder, paths.folder,
                          "インストールされたプログラムのフォルダーです。"
                          "HOME が設定されていないため、データを保存する場所がありません");
        }
        return paths;
    }
    // The same names as beside the executable, in the user's folder.
    DataFilePaths paths =
        Beside(Join(*folder, executable.substr(FileNameStart(executable, style)), style), style);
    paths.folder = *folder;
    paths.userFolder = true;
    return paths;
}

DataFilePaths DataFilePaths::Find(std::string_view executable) {
    const DataFilePaths beside = Beside(executable);
    DataFolderFacts facts;
    facts.folderHoldsDataFile = RegularFileExists(beside.roster) ||
                                RegularFileExists(beside.settings) ||
                                RegularFileExists(beside.templ);
    facts.folderWritable = MayCreateFilesIn(beside.folder);
    facts.folderInPrograms = IsInProgramsFolder(beside.folder);
    facts.folderMarkedInstalled =
        RegularFileExists(Join(beside.folder, kInstalledMarker, PathStyle::Native));
    facts.xdgDataHome = Environment("XDG_DATA_HOME");
    facts.home = Environment("HOME");
    facts.appData = Environment("APPDATA");
    DataFilePaths paths = For(executable, facts);
    // A refusal made by For comes with userFolder false, so it is not overwritten here.
    if (paths.userFolder) {
        paths.refusal = DataFolderRefusal(paths.folder);
    }
    return paths;
}

}  // namespace tolvek
