#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "common/file_error.h"
#include "common/file_io.h"
#include "common/file_io_internal.h"

// Files on POSIX systems: descriptors, fsync, rename, and flock to mark a save under way.

namespace fs = std::filesystem;

namespace tolvek {

using file_io_detail::Faulted;
using file_io_detail::IsTemporaryNameOf;
using file_io_detail::TemporaryNameBeside;

namespace {

FileStamp StampFrom(const struct stat& info) {
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modifiedNs =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changedNs =
        static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}

// Closes the descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    int get() const { return fd_; }
    // Closes now and reports how it went: false with errno set.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Writes everything or reports how it failed: false with errno set.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads to the end or reports how it failed: false with errno set. `expected` is the size the
// file had when it was opened; it is read straight into place, and only a file that grew since
// is read on in pieces (a read into spare room would cost a copy of a large roster).
bool ReadAll(int fd, std::size_t expected, std::string& bytes) {
    bytes.resize(expected);
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            bytes.resize(have);  // the file shrank
            return true;
        }
        have += static_cast<std::size_t>(n);
    }
    char piece[65536];
    while (true) {
        const ssize_t n = ::read(fd, piece, sizeof piece);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            return true;
        }
        bytes.append(piece, static_cast<std::size_t>(n));
    }
}

// The reason a path that is not a regular file cannot be read or replaced.
std::string NotRegularReason(const struct stat& info) {
    return S_ISDIR(info.st_mode) ? SystemReason(EISDIR) : std::string(kNotARegularFile);
}

// The file a save must replace: the target of a symbolic link rather than the link itself.
// Anything but a regular file or a missing one is refused, and so is a link whose target is
// missing: a save would put a regular file in place of the link.
fs::path SaveTarget(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return fs::path(path);
        }
        throw FileError(FileError::Kind::Create, path, SystemReason(errno));
    }
    fs::path target(path);
    if (S_ISLNK(info.st_mode)) {
        std::error_code ec;
        target = fs::canonical(target, ec);
        if (ec) {
            throw FileError(FileError::Kind::Create, path, SystemReason(ec.value()));
        }
        if (::stat(target.c_str(), &info) != 0) {
            throw FileError(FileError::Kind::Create, path, SystemReason(errno));
        }
    }
    if (!S_ISREG(info.st_mode)) {
        throw FileError(FileError::Kind::Create, path, NotRegularReason(info));
    }
    return target;
}

// Creates a new temporary file beside the target and locks it, so that a start-up clean-up
// knows that it is being written. A clean-up may remove the name between the creation and the
// lock; a file that has lost its name is given up for a new one.
Descriptor CreateLockedTemporary(const fs::path& target, std::string& temp,
                                 const std::string& path) {
    // A replacement takes over the old file's permissions later (TakeOverOwnerAndMode) and stays
    // private until then; a new file gets the permissions the user's mask allows, applied by the
    // system as it creates the file.
    struct stat old {};
    const mode_t mode = ::stat(target.c_str(), &old) == 0 ? 0600 : 0666;
    // A save that was killed leaves its temporary file behind. A process that inherited the
    // same name sequence (a fork), or a platform whose random_device is not random, would pick
    // that name again; take the next one instead of failing every later save.
    for (int attempt = 0; attempt < 64; ++attempt) {
        temp = TemporaryNameBeside(target).string();
        Descriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (fd.get() < 0) {
            if (errno == EEXIST)
                continue;
            throw FileError(FileError::Kind::Create, path, SystemReason(errno));
        }
        while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat info {};
        if (::fstat(fd.get(), &info) == 0 && info.st_nlink > 0) {
            return fd;
        }
    }
    throw FileError(FileError::Kind::Create, path, SystemReason(EEXIST));
}

// The old file's owner, group and permissions for its replacement. A new file keeps the
// permissions it was created with, which the user's mask decided. Changing the owner needs
// privileges that a user may not have; the file is then the user's, as any file the user
// writes.
bool TakeOverOwnerAndMode(int fd, const fs::path& target) {
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) {
        return true;
    }
    struct stat mine {};
    if (::fstat(fd, &mine) == 0 && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid)) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);  // the group may do
        }
    }
    return ::fchmod(fd, old.st_mode & 07777) == 0;  // after chown, which drops set-id bits
}

}  // namespace

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return StampFrom(info);
}

std::string ReadFileBytes(const std::string& path, FileStamp* stamp) {
    // Non-blocking, so that a FIFO put in a data file's place never waits for a writer.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        throw FileError(FileError::Kind::Open, path, SystemReason(errno));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw FileError(FileError::Kind::Open, path, SystemReason(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        throw FileError(FileError::Kind::Open, path, NotRegularReason(info));
    }
    if (Faulted(FileOperation::Read, path)) {
        throw FileError(FileError::Kind::Open, path, SystemReason(EIO));
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    std::string bytes;
    if (!ReadAll(fd.get(), static_cast<std::size_t>(info.st_size), bytes)) {
        throw FileError(FileError::Kind::Open, path, SystemReason(errno));
    }
    if (stamp) {
        *stamp = StampFrom(info);
    }
    return bytes;
}

void ReplaceFileBytes(const std::string& path, std::span<const std::string_view> pieces) {
    const fs::path target = SaveTarget(path);
    std::string temp;
    Descriptor fd = CreateLockedTemporary(target, temp, path);
    const auto fail = [&](FileError::Kind kind, int error) {
        ::unlink(temp.c_str());
        throw FileError(kind, path, SystemReason(error));
    };
    if (Faulted(FileOperation::Replace, path)) {
        const std::string_view first = pieces.empty() ? std::string_view() : pieces[0];
        WriteAll(fd.get(), first.substr(0, first.size() / 2));
        fail(FileError::Kind::Write, EIO);
    }
    for (const std::string_view piece : pieces) {
        if (!WriteAll(fd.get(), piece))
            fail(FileError::Kind::Write, errno);
    }
    if (!TakeOverOwnerAndMode(fd.get(), target))
        fail(FileError::Kind::Write, errno);
    if (Faulted(FileOperation::Flush, path))
        fail(FileError::Kind::Write, EIO);
    if (::fsync(fd.get()) != 0)
        fail(FileError::Kind::Write, errno);
    // Renamed while still open and locked: a clean-up never takes it for a leftover.
    if (::rename(temp.c_str(), target.c_str()) != 0)
        fail(FileError::Kind::Create, errno);
    if (!fd.Close()) {
        throw FileError(FileError::Kind::Write, path, SystemReason(errno));
    }
}

void RemoveLeftoverTemporaries(const std::string& path) {
    std::error_code ec;
    fs::path target = fs::canonical(fs::path(path), ec);
    if (ec) {
        target = fs::path(path);  // no file yet: its leftovers lie beside the name
    }
    const std::string file = target.filename().string();
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(dir)) {
        if (IsTemporaryNameOf(entry->d_name, file)) {
            leftovers.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir);
    for (const std::string& name : leftovers) {
        const std::string temp = (folder / name).string();
        Descriptor fd(::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (fd.get() >= 0 && ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            ::unlink(temp.c_str());
        }
    }
}

}  // namespace tolvek
