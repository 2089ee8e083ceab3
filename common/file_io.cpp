#include "common/file_io.h"

#include <cstdio>
#include <filesystem>
#include <random>

#include "common/data_files.h"
#include "common/file_io_internal.h"

// What both implementations share. The system's own part is file_io_posix.cpp or
// file_io_windows.cpp, chosen by the build.

namespace fs = std::filesystem;

namespace tolvek {
namespace file_io_detail {
namespace {

FileFaultHook& FaultHook() {
    static FileFaultHook hook;
    return hook;
}

FlushWrapper& FlushSeam() {
    static FlushWrapper wrapper;
    return wrapper;
}

constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::string_view kBackupSuffix = ".bak";
constexpr std::size_t kTemporaryMarkDigits = 16;

// ".<name>.<16 random hexadecimal digits><suffix>" in the target's folder: the hidden name
// beside it, marked so that saves running at once never share one.
fs::path MarkedHiddenNameBeside(const fs::path& target, std::string_view suffix) {
    static std::mt19937_64 generator{std::random_device{}()};
    char mark[kTemporaryMarkDigits + 2];
    std::snprintf(mark, sizeof mark, ".%016llx", static_cast<unsigned long long>(generator()));
    std::string markAndSuffix(mark);
    markAndSuffix.append(suffix);
    fs::path beside = target;
    beside.replace_filename(
        NativePath(HiddenNameBeside(NameText(target.filename()), markAndSuffix)));
    return beside;
}

}  // namespace

bool Faulted(FileOperation operation, const std::string& path) {
    return FaultHook() && FaultHook()(operation, path);
}

bool FlushThrough(const std::string& file, const std::function<bool()>& flush) {
    return FlushSeam() ? FlushSeam()(file, flush) : flush();
}

std::string NameText(const fs::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

fs::path TemporaryNameBeside(const fs::path& target) {
    return MarkedHiddenNameBeside(target, kTemporarySuffix);
}

fs::path BackupNameBeside(const fs::path& target) {
    return MarkedHiddenNameBeside(target, kBackupSuffix);
}

namespace {

// True when `name` is ".<file>.<16 hexadecimal digits><suffix>".
bool IsHiddenNameOf(std::string_view name, std::string_view file, std::string_view suffix) {
    const std::size_t size = 1 + file.size() + 1 + kTemporaryMarkDigits + suffix.size();
    if (name.size() != size || name[0] != '.' || name.substr(1, file.size()) != file ||
        name[1 + file.size()] != '.' || !name.ends_with(suffix)) {
        return false;
    }
    for (const char c : name.substr(file.size() + 2, kTemporaryMarkDigits)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsTemporaryNameOf(std::string_view name, std::string_view file) {
    return IsHiddenNameOf(name, file, kTemporarySuffix);
}

bool IsBackupNameOf(std::string_view name, std::string_view file) {
    return IsHiddenNameOf(name, file, kBackupSuffix);
}

}  // namespace file_io_detail

void SetFileFaultHook(FileFaultHook hook) {
    file_io_detail::FaultHook() = std::move(hook);
}

void SetFlushWrapper(FlushWrapper wrapper) {
    file_io_detail::FlushSeam() = std::move(wrapper);
}

fs::path NativePath(const std::string& path) {
#ifdef _WIN32
    // The data-file paths are UTF-8 on Windows; the system takes them as wide characters.
    return fs::path(std::u8string(path.begin(), path.end()));
#else
    return fs::path(path);  // the bytes as they are
#endif
}

bool RegularFileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(NativePath(path), ec);
}

bool NameTheSameFile(const std::string& a, const std::string& b) {
    if (a == b) {
        return true;
    }
    std::error_code ec;
    return fs::equivalent(NativePath(a), NativePath(b), ec) && !ec;
}

void ReplaceFileBytes(const std::string& path, std::string_view bytes) {
    ReplaceFileBytes(path, std::span<const std::string_view>(&bytes, 1));
}

}  // namespace tolvek
