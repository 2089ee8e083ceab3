#include "common/locked_file.h"

#include <filesystem>
#include <system_error>

#include "common/file_io.h"
#include "common/file_io_internal.h"

// What the two systems share: moving a locked file, and the names of the files beside a data
// file.

namespace fs = std::filesystem;

namespace tolvek {

LockedFile::LockedFile(LockedFile&& other) noexcept
    : handle_(other.handle_), path_(std::move(other.path_)) {
    other.handle_ = -1;
}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = other.handle_;
        path_ = std::move(other.path_);
        other.handle_ = -1;
    }
    return *this;
}

LockedFile::~LockedFile() {
    Close();
}

bool LockedFile::IsOwn() const {
    return IsOwnPrivateFile(handle_);
}

ScopedLock::ScopedLock(const std::string& lockPath, std::chrono::milliseconds wait,
                       const std::string& reportPath)
    : file_(LockedFile::Acquire(lockPath, wait, reportPath)) {}

std::vector<std::string> HiddenFilesBeside(const std::string& path, std::string_view suffixStart) {
    const std::string hidden = HiddenNameBeside(path, suffixStart);
    const std::string_view prefix = std::string_view(hidden).substr(FileNameStart(hidden));
    fs::path folder = NativePath(path).parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
        if (file_io_detail::NameText(entry->path().filename()).starts_with(prefix)) {
            found.push_back(file_io_detail::NameText(entry->path()));
        }
    }
    return found;
}

}  // namespace tolvek
