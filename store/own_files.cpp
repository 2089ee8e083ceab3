#include "store/own_files.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "common/file_io.h"
#include "common/locked_file.h"
#include "store/roster_journal.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;

// The path as a write reaches it: its links followed, the folders of a file that does not exist
// yet made canonical, so that two spellings of one place compare equal.
fs::path Reached(const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) {
        return path;
    }
    fs::path reached = fs::weakly_canonical(absolute, ec);
    return ec ? absolute : reached;
}

bool SameFile(const std::string& target, const fs::path& reached, const std::string& file) {
    return !file.empty() && (NameTheSameFile(target, file) || reached == Reached(NativePath(file)));
}

// True when the reached target lies in the data file's folder under a name the program uses
// beside that file: one that begins with "." and its name, or (for the roster) a kept damaged
// journal. Whether such a file exists yet does not matter: the program may create it at any time.
bool BesideDataFile(const fs::path& reached, const std::string& file, bool isRoster) {
    if (file.empty()) {
        return false;
    }
    const fs::path named = NativePath(file);
    if (Reached(named.parent_path().empty() ? fs::path(".") : named.parent_path()) !=
        reached.parent_path()) {
        return false;
    }
    const fs::path::string_type name = reached.filename().native();
    const fs::path::string_type own = named.filename().native();
    fs::path::string_type hidden(1, '.');
    hidden += own;
    fs::path::string_type damaged = own;
    damaged += fs::path(kDamagedJournalSuffix).native();
    return name.starts_with(hidden) || (isRoster && name.starts_with(damaged));
}

// True when the target is one of the existing hidden files beside the data file under another
// name (a hard link to a journal).
bool LinkedToFileBeside(const std::string& target, const std::string& file) {
    if (file.empty()) {
        return false;
    }
    for (const std::string& beside : HiddenFilesBeside(file, "")) {
        if (NameTheSameFile(target, beside)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<FileError> OwnFileRefusal(const std::string& target, const std::string& executable,
                                        const DataFilePaths& paths) {
    const fs::path reached = Reached(NativePath(target));
    const auto refusal = [&](const char* reason) {
        return FileError(FileError::Kind::Create, target, reason);
    };
    if (SameFile(target, reached, executable)) {
        return refusal(kIsTheProgramItself);
    }
    const std::array<const std::string*, 3> dataFiles{&paths.roster, &paths.settings, &paths.templ};
    for (const std::string* file : dataFiles) {
        if (SameFile(target, reached, *file)) {
            return refusal(kIsADataFile);
        }
    }
    for (const std::string* file : dataFiles) {
        if (BesideDataFile(reached, *file, file == &paths.roster) ||
            LinkedToFileBeside(target, *file)) {
            return refusal(kIsBesideADataFile);
        }
    }
    return std::nullopt;
}

}  // namespace tolvek
