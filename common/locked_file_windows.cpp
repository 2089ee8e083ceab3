#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "common/file_error.h"
#include "common/file_io.h"
#include "common/file_io_internal.h"
#include "common/locked_file.h"
#include "common/locked_file_internal.h"

// Locked files on Windows: LockFileEx on one byte far past any content, so that the lock never
// stands in the way of reading or writing the file itself. The system releases it when the
// handle closes, which it does for a program that ends in any way.

namespace tolvek {

using file_io_detail::LastReason;

namespace {

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t FromHandle(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(handle);
}

// Every program opens these files sharing everything: the lock alone says who holds them. A
// reparse point (a link) is opened as itself, never followed.
HANDLE OpenExisting(const std::string& path) {
    return CreateFileW(NativePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool TryLock(HANDLE handle) {
    OVERLAPPED where{};
    where.Offset = 0xFFFFFFFE;
    where.OffsetHigh = 0x7FFFFFFF;
    return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                      &where) != 0;
}

}  // namespace

namespace locked_file_detail {

std::intptr_t OpenLockFile(const std::string& path) {
    std::intptr_t handle = FromHandle(OpenExisting(path));
    if (handle == -1 && GetLastError() == ERROR_FILE_NOT_FOUND) {
        handle = CreateNewPrivateFile(path);
        if (handle == -1 && GetLastError() == ERROR_FILE_EXISTS) {
            return kCreatedMeanwhile;
        }
        if (handle == -1 && GetLastError() == ERROR_ACCESS_DENIED) {
            return kMayNotCreate;
        }
    }
    if (handle == -1) {
        throw FileError(FileError::Kind::Create, path, LastReason());
    }
    if (!IsOwnPrivateFile(handle)) {
        CloseHandle(AsHandle(handle));
        throw FileError(FileError::Kind::Create, path, kNotARegularFile);
    }
    return handle;
}

LockAttempt TryLockOnce(std::intptr_t handle) {
    if (TryLock(AsHandle(handle))) {
        return LockAttempt::Taken;
    }
    return GetLastError() == ERROR_LOCK_VIOLATION ? LockAttempt::HeldElsewhere
                                                  : LockAttempt::Failed;
}

// The file keeps its name while any program has it open (see ScopedLock).
bool StillNamed(std::intptr_t, const std::string&) {
    return true;
}

bool SeekToEnd(std::intptr_t handle) {
    LARGE_INTEGER none{};
    return SetFilePointerEx(AsHandle(handle), none, nullptr, FILE_END) != 0;
}

bool WriteAll(std::intptr_t handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(AsHandle(handle), bytes.data(), chunk, &written, nullptr) ||
            written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

bool FlushData(std::intptr_t handle) {
    return FlushFileBuffers(AsHandle(handle)) != 0;
}

std::string LastSystemReason() {
    return LastReason();
}

std::string FlushFailureReason() {
    return SystemReason(EIO);
}

}  // namespace locked_file_detail

LockedFile LockedFile::CreateNew(const std::string& path) {
    if (file_io_detail::Faulted(FileOperation::Replace, path)) {
        throw FileError(FileError::Kind::Create, path, SystemReason(EIO));
    }
    LockedFile file(CreateNewPrivateFile(path), path);
    if (file.handle_ < 0 || !TryLock(AsHandle(file.handle_))) {
        throw FileError(FileError::Kind::Create, path, LastReason());
    }
    return file;
}

std::optional<LockedFile> LockedFile::TryOpenExisting(const std::string& path) {
    LockedFile file(FromHandle(OpenExisting(path)), path);
    if (file.handle_ < 0 || GetFileType(AsHandle(file.handle_)) != FILE_TYPE_DISK ||
        !TryLock(AsHandle(file.handle_))) {
        return std::nullopt;
    }
    return file;
}

void LockedFile::Close() {
    if (handle_ >= 0) {
        CloseHandle(AsHandle(handle_));
        handle_ = -1;
    }
}

std::string LockedFile::ReadAll() const {
    const HANDLE handle = AsHandle(handle_);
    std::string bytes;
    char piece[65536];
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) {
        throw FileError(FileError::Kind::Open, path_, LastReason());
    }
    while (true) {
        DWORD got = 0;
        if (!ReadFile(handle, piece, sizeof piece, &got, nullptr)) {
            throw FileError(FileError::Kind::Open, path_, LastReason());
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(piece, got);
    }
}

void LockedFile::Rewrite(std::string_view bytes) {
    const HANDLE handle = AsHandle(handle_);
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
        throw FileError(FileError::Kind::Write, path_, LastReason());
    }
    Append(bytes);
}

void LockedFile::Rename(const std::string& to) {
    // The handle shares deletion, which is what a rename of an open file needs.
    if (!MoveFileExW(NativePath(path_).c_str(), NativePath(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
        throw FileError(FileError::Kind::Create, to, LastReason());
    }
    path_ = to;
}

void LockedFile::RemoveName() {
    if (handle_ < 0) {
        return;  // a lock that held nothing: the name, if any, is another program's
    }
    DeleteFileW(NativePath(path_).c_str());
}

// A file whose deletion is pending keeps its name from being opened until every handle closes,
// which would fail the waiters: the hidden file stays.
ScopedLock::~ScopedLock() = default;

}  // namespace tolvek
