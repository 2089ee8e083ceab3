#include "common/data_files.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/file_io.h"

namespace tolvek {

namespace {

bool IsSeparator(char c, PathStyle style) {
    return c == '/' || (style == PathStyle::Windows && (c == '\\' || c == ':'));
}

// Where the executable's file name starts.
std::size_t NameStart(std::string_view path, PathStyle style) {
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1], style)) {
            return i;
        }
    }
    return 0;
}

// The executable's folder as a path: "." for a bare name, and a root or drive kept whole.
std::string FolderOf(std::string_view executable, PathStyle style) {
    const std::size_t start = NameStart(executable, style);
    if (start == 0) {
        return ".";
    }
    std::string_view folder = executable.substr(0, start);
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
    return value ? std::optional<std::string>(value) : std::nullopt;
#endif
}

}  // namespace

std::string ChangeFileExt(std::string_view path, std::string_view extension, PathStyle style) {
    std::size_t dot = std::string_view::npos;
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
    paths.roster = ChangeFileExt(executable, ".txt", style);
    paths.settings = ChangeFileExt(paths.roster, ".ini", style);
    paths.templ = ChangeFileExt(paths.settings, "f.txt", style);
    paths.folder = FolderOf(executable, style);
    return paths;
}

DataFilePaths DataFilePaths::For(std::string_view executable, const DataFolderFacts& facts,
                                 PathStyle style) {
    const bool portable =
        facts.folderHoldsDataFile || (facts.folderWritable && !facts.folderInPrograms);
    const std::optional<std::string> folder =
        portable ? std::nullopt : UserDataFolder(facts, style);
    if (!folder) {
        return Beside(executable, style);
    }
    // The same names as beside the executable, in the user's folder.
    DataFilePaths paths =
        Beside(Join(*folder, executable.substr(NameStart(executable, style)), style), style);
    paths.folder = *folder;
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
    facts.xdgDataHome = Environment("XDG_DATA_HOME");
    facts.home = Environment("HOME");
    facts.appData = Environment("APPDATA");
    return For(executable, facts);
}

}  // namespace tolvek
