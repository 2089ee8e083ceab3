#include "common/locked_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>

#include "common/file_error.h"
#include "common/file_io.h"
#include "common/file_io_internal.h"
#include "common/locked_file_internal.h"

// What the two systems share: the wait for a lock, the write of a journal, moving a locked
// file, and the names of the files beside a data file. The system calls are in
// locked_file_posix.cpp or locked_file_windows.cpp, chosen by the build.

namespace fs = std::filesystem;

namespace tolvek {

using namespace locked_file_detail;

namespace {

// How often a wait for a lock looks again.
constexpr std::chrono::milliseconds kLockPoll{10};

// Waits until the lock on `handle` is taken; throws FileError(Create) on `reportPath` when
// the deadline passes first or the system fails the lock.
void WaitForLock(std::intptr_t handle, std::chrono::steady_clock::time_point deadline,
                 const std::string& reportPath) {
    while (true) {
        switch (TryLockOnce(handle)) {
            case LockAttempt::Taken:
                return;
            case LockAttempt::Failed:
                throw FileError(FileError::Kind::Create, reportPath, LastSystemReason());
            case LockAttempt::HeldElsewhere:
                break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            throw FileError(FileError::Kind::Create, reportPath, kLockedByAnotherProgram);
        }
        std::this_thread::sleep_for(kLockPoll);
    }
}

}  // namespace

LockedFile LockedFile::Acquire(const std::string& path, std::chrono::milliseconds wait,
                               const std::string& reportPath) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
        const std::intptr_t handle = OpenLockFile(path);
        if (handle == kMayNotCreate) {
            return LockedFile(-1, path);  // nothing to hold, and no name to remove
        }
        if (handle == kCreatedMeanwhile) {
            continue;
        }
        LockedFile file(handle, path);
        WaitForLock(handle, deadline, reportPath);
        if (StillNamed(handle, path)) {
            return file;
        }
    }
}

void LockedFile::Append(std::string_view bytes) {
    if (!SeekToEnd(handle_)) {
        throw FileError(FileError::Kind::Write, path_, LastSystemReason());
    }
    if (file_io_detail::Faulted(FileOperation::Replace, path_)) {
        // Fails as a broken disk would: half the bytes reach the file.
        WriteAll(handle_, bytes.substr(0, bytes.size() / 2));
        throw FileError(FileError::Kind::Write, path_, SystemReason(EIO));
    }
    if (!WriteAll(handle_, bytes)) {
        throw FileError(FileError::Kind::Write, path_, LastSystemReason());
    }
    errno = EIO;  // a flush wrapper that fails without the system's word
    const std::intptr_t handle = handle_;
    if (file_io_detail::Faulted(FileOperation::Flush, path_) ||
        !file_io_detail::FlushThrough(path_, [handle] { return FlushData(handle); })) {
        throw FileError(FileError::Kind::Write, path_, FlushFailureReason());
    }
}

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
