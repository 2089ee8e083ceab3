#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_error.h"
#include "common/file_io.h"
#include "common/file_io_internal.h"
#include "common/locked_file.h"
#include "common/locked_file_internal.h"

// Locked files on POSIX systems: flock, which the system releases with the last descriptor of
// the open file, so when the holder ends in any way.

namespace tolvek {
namespace {

bool TryLock(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace locked_file_detail {

std::intptr_t OpenLockFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = static_cast<int>(CreateNewPrivateFile(path));
        if (fd < 0 && errno == EEXIST) {
            return kCreatedMeanwhile;
        }
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            return kMayNotCreate;
        }
    }
    if (fd < 0) {
        // A link in the lock's place: O_NOFOLLOW gives ELOOP, whose wording means little here.
        throw FileError(FileError::Kind::Create, path,
                        errno == ELOOP ? kNotARegularFile : SystemReason(errno));
    }
    if (!IsOwnPrivateFile(fd)) {
        struct stat info {};
        const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
        ::close(fd);
        throw FileError(FileError::Kind::Create, path, regular ? kNotOwnFile : kNotARegularFile);
    }
    return fd;
}

LockAttempt TryLockOnce(std::intptr_t handle) {
    if (TryLock(static_cast<int>(handle))) {
        return LockAttempt::Taken;
    }
    return errno == EWOULDBLOCK ? LockAttempt::HeldElsewhere : LockAttempt::Failed;
}

bool StillNamed(std::intptr_t handle, const std::string& path) {
    struct stat mine {
    }, named{};
    return ::fstat(static_cast<int>(handle), &mine) == 0 && mine.st_nlink > 0 &&
           ::stat(path.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
           mine.st_ino == named.st_ino;
}

bool SeekToEnd(std::intptr_t handle) {
    return ::lseek(static_cast<int>(handle), 0, SEEK_END) >= 0;
}

bool WriteAll(std::intptr_t handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(static_cast<int>(handle), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool FlushData(std::intptr_t handle) {
    return ::fdatasync(static_cast<int>(handle)) == 0;
}

std::string LastSystemReason() {
    return SystemReason(errno);
}

std::string FlushFailureReason() {
    return SystemReason(errno);  // EIO where the seams failed without the system's word
}

}  // namespace locked_file_detail

LockedFile LockedFile::CreateNew(const std::string& path) {
    if (file_io_detail::Faulted(FileOperation::Replace, path)) {
        throw FileError(FileError::Kind::Create, path, SystemReason(EIO));
    }
    const int fd = static_cast<int>(CreateNewPrivateFile(path));
    if (fd < 0) {
        throw FileError(FileError::Kind::Create, path, SystemReason(errno));
    }
    LockedFile file(fd, path);
    if (!TryLock(fd)) {
        throw FileError(FileError::Kind::Create, path, SystemReason(errno));
    }
    return file;
}

std::optional<LockedFile> LockedFile::TryOpenExisting(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && errno == EACCES) {
        // Another user's file, which is then left alone: reading is enough to lock it.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    }
    if (fd < 0) {
        return std::nullopt;
    }
    LockedFile file(fd, path);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !TryLock(fd) ||
        !locked_file_detail::StillNamed(fd, path)) {
        return std::nullopt;
    }
    return file;
}

void LockedFile::Close() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
        handle_ = -1;
    }
}

std::string LockedFile::ReadAll() const {
    const int fd = static_cast<int>(handle_);
    std::string bytes;
    // Room for the whole file at once: a journal of a million changes is tens of megabytes.
    if (struct stat info{}; ::fstat(fd, &info) == 0 && info.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    char piece[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, piece, sizeof piece, at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw FileError(FileError::Kind::Open, path_, SystemReason(errno));
        }
        if (n == 0) {
            return bytes;
        }
        bytes.append(piece, static_cast<std::size_t>(n));
        at += n;
    }
}

void LockedFile::Rewrite(std::string_view bytes) {
    const int fd = static_cast<int>(handle_);
    if (::ftruncate(fd, 0) != 0) {
        throw FileError(FileError::Kind::Write, path_, SystemReason(errno));
    }
    Append(bytes);
}

void LockedFile::Rename(const std::string& to) {
    if (::rename(path_.c_str(), to.c_str()) != 0) {
        throw FileError(FileError::Kind::Create, to, SystemReason(errno));
    }
    path_ = to;
}

void LockedFile::RemoveName() {
    if (handle_ < 0) {
        return;  // a lock that held nothing: the name, if any, is another program's
    }
    ::unlink(path_.c_str());
}

ScopedLock::~ScopedLock() {
    file_.RemoveName();  // still locked: a waiter sees the name gone and starts again
}

}  // namespace tolvek
