#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "common/data_files.h"
#include "common/file_error.h"
#include "common/file_io.h"
#include "common/file_io_internal.h"

// Files on POSIX systems: descriptors, fsync, rename, and flock to mark a save under way;
// owners, permissions and extended attributes (the access control list among them) carried
// over to a replacement, or kept by writing into the file where they cannot be.

namespace fs = std::filesystem;

namespace tolvek {

std::string SystemReason(int error) {
    // strerror follows the locale the program runs in, so the reason is in the user's language.
    return std::strerror(error);
}

using file_io_detail::BackupNameBeside;
using file_io_detail::Faulted;
using file_io_detail::FlushThrough;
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

// Opens a regular file for reading (and writing, with O_RDWR in `access`) and fills `info`.
// Anything else is refused, and opening never waits: a FIFO put in a data file's place would
// wait for a writer. Failures throw FileError of `kind` for `path`.
Descriptor OpenRegularFile(const char* file, int access, FileError::Kind kind,
                           const std::string& path, struct stat& info) {
    Descriptor fd(::open(file, access | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        throw FileError(kind, path, SystemReason(errno));
    }
    if (::fstat(fd.get(), &info) != 0) {
        throw FileError(kind, path, SystemReason(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        throw FileError(kind, path, NotRegularReason(info));
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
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

// Flushes the file's bytes to disk: false with errno set when it fails.
bool FlushToDisk(int fd, const std::string& file) {
    errno = 0;
    if (FlushThrough(file, [fd] { return ::fsync(fd) == 0; })) {
        return true;
    }
    if (errno == 0) {
        errno = EIO;
    }
    return false;
}

// A file the user may not write is left as it is, even where the folder would let a new file
// take its place. A file without any write permission is write-protected for the administrator
// too, whom the system lets write anything.
void RefuseWriteProtected(const fs::path& target, const struct stat& info,
                          const std::string& path) {
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
        throw FileError(FileError::Kind::Create, path, SystemReason(errno));
    }
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        throw FileError(FileError::Kind::Create, path, SystemReason(EACCES));
    }
}

// Creates a new temporary file beside the target and locks it, so that a start-up clean-up
// knows that it is being written. A clean-up may remove the name between the creation and the
// lock; a file that has lost its name is given up for a new one.
Descriptor CreateLockedTemporary(const fs::path& target, bool replacing, std::string& temp,
                                 const std::string& path) {
    // A replacement takes over the old file's owner, permissions and attributes later and stays
    // private until then; a new file gets the permissions the user's mask allows, applied by
    // the system as it creates the file.
    // A save that was killed leaves its temporary file behind. A process that inherited the
    // same name sequence (a fork), or a platform whose random_device is not random, would pick
    // that name again; take the next one instead of failing every later save.
    for (int attempt = 0; attempt < 64; ++attempt) {
        temp = TemporaryNameBeside(target).string();
        Descriptor fd(replacing ? static_cast<int>(CreateNewPrivateFile(temp))
                                : ::open(temp.c_str(),
                                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                         0666));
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

// Gives the replacement the old file's owner and group. False when the system does not let
// this user do so (another user's file, or a group the user is not in): a replace would then
// hand the file to this user.
bool TakeOverOwner(int fd, const struct stat& old) {
    struct stat mine {};
    if (::fstat(fd, &mine) != 0) {
        return false;
    }
    if (mine.st_uid == old.st_uid && mine.st_gid == old.st_gid) {
        return true;
    }
    return ::fchown(fd, old.st_uid, old.st_gid) == 0;
}

// The names in a list of extended attributes as the system gives it: each ends with a NUL.
std::vector<std::string> SplitNames(const std::string& list) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = list.find('\0', at);
        names.push_back(list.substr(at, end - at));
        at = end == std::string::npos ? list.size() : end + 1;
    }
    return names;
}

// Reads a list or a value whose size is asked for first, and asked again when it grew in
// between. None when the system refuses, with errno set.
template <class Call>
std::optional<std::string> ReadSized(Call call) {
    while (true) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) {
            return std::nullopt;
        }
        std::string bytes(static_cast<std::size_t>(size), '\0');
        const ssize_t got = call(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<std::size_t>(got));
            return bytes;
        }
        if (errno != ERANGE) {
            return std::nullopt;
        }
    }
}

// The names of the extended attributes of the old file, or of the open replacement. A file
// system that keeps none gives none.
std::optional<std::vector<std::string>> AttributeNamesOf(const fs::path& target) {
    const std::optional<std::string> list = ReadSized(
        [&](char* to, std::size_t size) { return ::listxattr(target.c_str(), to, size); });
    if (!list) {
        return errno == ENOTSUP ? std::optional(std::vector<std::string>()) : std::nullopt;
    }
    return SplitNames(*list);
}

std::optional<std::vector<std::string>> AttributeNamesOf(int fd) {
    const std::optional<std::string> list =
        ReadSized([&](char* to, std::size_t size) { return ::flistxattr(fd, to, size); });
    if (!list) {
        return errno == ENOTSUP ? std::optional(std::vector<std::string>()) : std::nullopt;
    }
    return SplitNames(*list);
}

// Gives the replacement exactly the old file's extended attributes, the access control list
// (system.posix_acl_access) among them: the old ones are copied, and ones the replacement got
// from its folder (a default access control list) that the old file lacks are removed. Done
// after the permissions, so that the list's mask is what remains. False when one cannot be
// read, copied or removed: a replace would then lose it.
bool TakeOverAttributes(int fd, const fs::path& target) {
    const std::optional<std::vector<std::string>> old = AttributeNamesOf(target);
    const std::optional<std::vector<std::string>> mine = AttributeNamesOf(fd);
    if (!old || !mine) {
        return false;
    }
    for (const std::string& name : *mine) {
        if (std::find(old->begin(), old->end(), name) == old->end() &&
            ::fremovexattr(fd, name.c_str()) != 0) {
            return false;
        }
    }
    for (const std::string& name : *old) {
        const std::optional<std::string> value = ReadSized([&](char* to, std::size_t size) {
            return ::getxattr(target.c_str(), name.c_str(), to, size);
        });
        if (!value) {
            return false;
        }
        // A value the replacement already has (a security label the system gave it) is not set
        // again: setting it may need a privilege that the user lacks.
        const std::optional<std::string> present = ReadSized(
            [&](char* to, std::size_t size) { return ::fgetxattr(fd, name.c_str(), to, size); });
        if (present != value &&
            ::fsetxattr(fd, name.c_str(), value->data(), value->size(), 0) != 0) {
            return false;
        }
    }
    return true;
}

// Writes every piece from the start of the file and cuts it there: false with errno set.
bool Overwrite(int fd, std::span<const std::string_view> pieces) {
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        return false;
    }
    off_t size = 0;
    for (const std::string_view piece : pieces) {
        if (!WriteAll(fd, piece)) {
            return false;
        }
        size += static_cast<off_t>(piece.size());
    }
    return ::ftruncate(fd, size) == 0;
}

// A copy of the old bytes beside the file, held locked while the write it guards runs, so that
// a start-up never takes a running save's copy for the leftover of a killed one.
struct Backup {
    Descriptor fd;
    std::string path;
};

// Moves a file to a name that must be free; false with errno set.
bool RenameToFreeName(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL) {
        return false;
    }
    // A file system without that flag (NFS, where shared folders often are): a new link fails
    // on a name that exists just as well, and the old name goes once the new one is there.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

// Writes a whole copy of the old bytes to a new hidden file beside the target and flushes it
// to disk. The copy is private to this user: it holds what may be another user's file. It is
// written under a temporary name and gets its own only when whole: a copy found under that
// name after a crash is always a whole one, to be put back.
Backup WriteBackup(const fs::path& target, const std::string& old, const std::string& path) {
    std::string temp;
    Descriptor fd = CreateLockedTemporary(target, true, temp, path);
    if (!WriteAll(fd.get(), old) || !FlushToDisk(fd.get(), temp)) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw FileError(FileError::Kind::Write, path, SystemReason(error));
    }
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::string backup = BackupNameBeside(target).string();
        if (RenameToFreeName(temp, backup)) {
            return Backup{std::move(fd), backup};
        }
        if (errno != EEXIST) {
            break;
        }
    }
    const int error = errno;
    ::unlink(temp.c_str());
    throw FileError(FileError::Kind::Create, path, SystemReason(error));
}

// Writes the new bytes into the old file itself, which so keeps its owner, group, permissions
// and attributes: for a file whose owner a replace cannot keep. The old bytes are copied
// beside it first; a failure puts them back and removes the copy, and when even that fails,
// the copy stays and the error names it. A program that reads the file meanwhile may see it
// part-written: the price of keeping the file itself.
void WriteInPlace(const fs::path& target, std::span<const std::string_view> pieces,
                  const std::string& path) {
    struct stat info {};
    Descriptor fd =
        OpenRegularFile(target.c_str(), O_RDWR | O_NOFOLLOW, FileError::Kind::Create, path, info);
    std::string old;
    if (!ReadAll(fd.get(), static_cast<std::size_t>(info.st_size), old)) {
        throw FileError(FileError::Kind::Create, path, SystemReason(errno));
    }
    const Backup kept = WriteBackup(target, old, path);
    const std::string& backup = kept.path;
    const std::string file = target.string();
    const auto fail = [&](int error) {
        const std::string_view whole(old);
        if (Overwrite(fd.get(), std::span(&whole, 1)) && FlushToDisk(fd.get(), file)) {
            ::unlink(backup.c_str());
            throw FileError(FileError::Kind::Write, path, SystemReason(error));
        }
        throw FileError(FileError::Kind::Write, path,
                        SystemReason(error) + "\n" + file_io_detail::kOldContentKeptIn + backup);
    };
    if (Faulted(FileOperation::Replace, path)) {
        const std::string_view first = pieces.empty() ? std::string_view() : pieces[0];
        const std::string_view half = first.substr(0, first.size() / 2);
        Overwrite(fd.get(), std::span(&half, 1));
        fail(EIO);
    }
    if (!Overwrite(fd.get(), pieces))
        fail(errno);
    if (Faulted(FileOperation::Flush, path))
        fail(EIO);
    if (!FlushToDisk(fd.get(), file))
        fail(errno);
    if (!fd.Close()) {
        throw FileError(FileError::Kind::Write, path,
                        SystemReason(errno) + "\n" + file_io_detail::kOldContentKeptIn + backup);
    }
    ::unlink(backup.c_str());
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
    struct stat info {};
    Descriptor fd = OpenRegularFile(path.c_str(), O_RDONLY, FileError::Kind::Open, path, info);
    if (Faulted(FileOperation::Read, path)) {
        throw FileError(FileError::Kind::Open, path, SystemReason(EIO));
    }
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
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing) {
        RefuseWriteProtected(target, old, path);
    }
    std::string temp;
    Descriptor fd = CreateLockedTemporary(target, replacing, temp, path);
    // Another user's file is written in place: a replace would give it to this user.
    if (replacing && !TakeOverOwner(fd.get(), old)) {
        ::unlink(temp.c_str());
        WriteInPlace(target, pieces, path);
        return;
    }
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
    if (replacing) {
        // After the owner, whose change drops set-id bits; after writing, which does too.
        if (::fchmod(fd.get(), old.st_mode & 07777) != 0)
            fail(FileError::Kind::Write, errno);
        if (!TakeOverAttributes(fd.get(), target)) {
            ::unlink(temp.c_str());
            WriteInPlace(target, pieces, path);
            return;
        }
    }
    if (Faulted(FileOperation::Flush, path))
        fail(FileError::Kind::Write, EIO);
    if (!FlushToDisk(fd.get(), temp))
        fail(FileError::Kind::Write, errno);
    // Renamed while still open and locked: a clean-up never takes it for a leftover.
    if (::rename(temp.c_str(), target.c_str()) != 0)
        fail(FileError::Kind::Create, errno);
    if (!fd.Close()) {
        throw FileError(FileError::Kind::Write, path, SystemReason(errno));
    }
}

namespace {

// The file a save of `path` writes (a link's target), whose leftovers lie beside it.
fs::path SavedFile(const std::string& path) {
    std::error_code ec;
    fs::path target = fs::canonical(fs::path(path), ec);
    if (ec) {
        target = fs::path(path);  // no file yet: its leftovers lie beside the name
    }
    return target;
}

fs::path FolderOf(const fs::path& file) {
    return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

// The paths of the entries beside `target` whose names `matches` takes for its own leftovers.
std::vector<std::string> LeftoversBeside(const fs::path& target,
                                         bool (*matches)(std::string_view, std::string_view)) {
    const std::string file = target.filename().string();
    const fs::path folder = FolderOf(target);
    std::vector<std::string> leftovers;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return leftovers;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (matches(entry->d_name, file)) {
            leftovers.push_back((folder / entry->d_name).string());
        }
    }
    ::closedir(dir);
    return leftovers;
}

// A leftover copy that may be put back: this user's own, still named, and held by no running
// save (which keeps its copy locked). It stays locked while it is used.
std::optional<Descriptor> OpenTrustedCopy(const std::string& copy, struct stat& info) {
    Descriptor fd(::open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0 || !IsOwnPrivateFile(fd.get()) ||
        ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.get(), &info) != 0 ||
        info.st_nlink == 0) {
        return std::nullopt;
    }
    return fd;
}

std::int64_t ModifiedNs(const struct stat& info) {
    return StampFrom(info).modifiedNs;
}

}  // namespace

std::intptr_t CreateNewPrivateFile(const std::string& path) {
    // O_EXCL fails on any name that exists, a link included; O_NOFOLLOW says so twice.
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool IsOwnPrivateFile(std::intptr_t handle) {
    struct stat info {};
    return ::fstat(static_cast<int>(handle), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool WriteNewPrivateFile(const std::string& path, std::string_view bytes) {
    Descriptor fd(static_cast<int>(CreateNewPrivateFile(path)));
    if (fd.get() < 0) {
        if (errno == EEXIST) {
            return false;
        }
        throw FileError(FileError::Kind::Create, path, SystemReason(errno));
    }
    if (!WriteAll(fd.get(), bytes) || !FlushToDisk(fd.get(), path) || !fd.Close()) {
        const int error = errno;
        ::unlink(path.c_str());
        throw FileError(FileError::Kind::Write, path, SystemReason(error));
    }
    return true;
}

std::optional<std::string> RestoreInterruptedWrite(const std::string& path) {
    const fs::path target = SavedFile(path);
    // Of several copies (a start killed while it put one back, then another write killed),
    // the newest holds the bytes the file had last; the older ones are done with.
    std::vector<std::pair<std::string, Descriptor>> copies;
    std::size_t newest = 0;
    std::int64_t newestNs = 0;
    for (const std::string& copy : LeftoversBeside(target, file_io_detail::IsBackupNameOf)) {
        struct stat info {};
        if (std::optional<Descriptor> fd = OpenTrustedCopy(copy, info)) {
            if (copies.empty() || ModifiedNs(info) > newestNs) {
                newest = copies.size();
                newestNs = ModifiedNs(info);
            }
            copies.emplace_back(copy, std::move(*fd));
        }
    }
    if (copies.empty()) {
        return std::nullopt;
    }
    const auto& [copy, copyFd] = copies[newest];
    struct stat info {};
    std::string old;
    if (::fstat(copyFd.get(), &info) != 0 ||
        !ReadAll(copyFd.get(), static_cast<std::size_t>(info.st_size), old)) {
        throw FileError(FileError::Kind::Open, copy, SystemReason(errno));
    }
    // Written into the file itself, as the killed save did: it is another user's file.
    Descriptor fd = OpenRegularFile(target.c_str(), O_RDWR | O_NOFOLLOW, FileError::Kind::Create,
                                    path, info);
    const std::string_view whole(old);
    if (!Overwrite(fd.get(), std::span(&whole, 1)) || !FlushToDisk(fd.get(), target.string()) ||
        !fd.Close()) {
        throw FileError(FileError::Kind::Write, path, SystemReason(errno));
    }
    for (const auto& [name, held] : copies) {
        ::unlink(name.c_str());
    }
    return copy;
}

void RemoveLeftoverTemporaries(const std::string& path) {
    for (const std::string& temp : LeftoversBeside(SavedFile(path), IsTemporaryNameOf)) {
        Descriptor fd(::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (fd.get() >= 0 && ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            ::unlink(temp.c_str());
        }
    }
}

bool MayCreateFilesIn(const std::string& folder) {
    // Creating a file takes write and search permission on the folder.
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool IsInProgramsFolder(const std::string& folder) {
    // Where the program really is: /usr/bin/tolvek may be a link into /opt, and a link in
    // /usr/bin to a copy of one's own does not make that copy installed.
    std::error_code error;
    const fs::path real = fs::canonical(NativePath(folder), error);
    return !error && IsUnderPosixProgramFolders(real.native());
}

void CreateFolder(const std::string& folder) {
    const fs::path path(folder);
    if (path.has_parent_path() && path.parent_path() != path) {
        struct stat info {};
        if (::stat(path.parent_path().c_str(), &info) != 0) {
            CreateFolder(path.parent_path().string());
        }
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw FileError(FileError::Kind::Create, folder, SystemReason(errno));
    }
}

}  // namespace tolvek
