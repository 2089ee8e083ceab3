#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "common/file_error.h"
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

std::optional<LockedFile> LockedFile::Acquire(const std::string& path,
                                              std::chrono::milliseconds wait,
                                              const std::string& reportPath) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno == EACCES) {
            // Another user's lock file, in a folder shared with them: reading is enough to lock.
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        }
        if (fd < 0) {
            return std::nullopt;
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
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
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
    if (::lseek(fd, 0, SEEK_END) < 0 || !WriteAll(fd, bytes) || ::fdatasync(fd) != 0) {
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
    ::unlink(path_.c_str());
}

ScopedLock::~ScopedLock() {
    if (file_) {
        file_->RemoveName();  // still locked: a waiter sees the name gone and starts again
    }
}

}  // namespace tolvek
