#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "common/file_error.h"
#include "common/file_io.h"
#include "common/file_io_internal.h"
#include "common/locked_file.h"

// Locked files on POSIX systems: flock, which the system releases with the last descriptor of
// the open file, so when the holder ends in any way.

namespace tolvek {
namespace {

// How often a wait for a lock looks again.
constexpr std::chrono::milliseconds kLockPoll{10};

bool TryLock(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// True when the descriptor's file still has the name it was opened by: a holder that removed
// the name before another program took the lock leaves that program a file nobody uses.
bool StillNamed(int fd, const std::string& path) {
    struct stat mine {
    }, named{};
    return ::fstat(fd, &mine) == 0 && mine.st_nlink > 0 && ::stat(path.c_str(), &named) == 0 &&
           mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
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

}  // namespace

namespace {

// What opening the lock file found instead of a descriptor.
constexpr int kCreatedMeanwhile = -1;  // another program created it: open it again
constexpr int kMayNotCreate = -2;      // the name is free, and the folder lets no file be made

// The lock file at `path`, opened or created. Anything but a regular file of this user's own
// throws: a save never goes on unlocked, and never locks through a link or on another user's
// file.
int OpenLockFile(const std::string& path) {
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

// Fails a write of the journal as a broken disk would, through the fault seam: half the bytes
// reach the file.
void FailAsFaulted(int fd, std::string_view bytes, const std::string& path) {
    WriteAll(fd, bytes.substr(0, bytes.size() / 2));
    throw FileError(FileError::Kind::Write, path, SystemReason(EIO));
}

}  // namespace

LockedFile LockedFile::Acquire(const std::string& path, std::chrono::milliseconds wait,
                               const std::string& reportPath) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
        const int fd = OpenLockFile(path);
        if (fd == kMayNotCreate) {
            return LockedFile(-1, path);  // nothing to hold, and no name to remove
        }
        if (fd == kCreatedMeanwhile) {
            continue;
        }
        LockedFile file(fd, path);
        while (!TryLock(fd)) {
            if (errno != EWOULDBLOCK) {
                throw FileError(FileError::Kind::Create, reportPath, SystemReason(errno));
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                throw FileError(FileError::Kind::Create, reportPath, kLockedByAnotherProgram);
            }
            std::this_thread::sleep_for(kLockPoll);
        }
        if (StillNamed(fd, path)) {
            return file;
        }
    }
}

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
        !StillNamed(fd, path)) {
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

void LockedFile::Append(std::string_view bytes) {
    const int fd = static_cast<int>(handle_);
    if (::lseek(fd, 0, SEEK_END) < 0) {
        throw FileError(FileError::Kind::Write, path_, SystemReason(errno));
    }
    if (file_io_detail::Faulted(FileOperation::Replace, path_)) {
        FailAsFaulted(fd, bytes, path_);
    }
    if (!WriteAll(fd, bytes)) {
        throw FileError(FileError::Kind::Write, path_, SystemReason(errno));
    }
    errno = EIO;  // a flush wrapper that fails without the system's word
    if (file_io_detail::Faulted(FileOperation::Flush, path_) ||
        !file_io_detail::FlushThrough(path_, [fd] { return ::fdatasync(fd) == 0; })) {
        throw FileError(FileError::Kind::Write, path_, SystemReason(errno));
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
