#include "common/file_io.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <random>

#include "common/file_error.h"

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tolvek {
namespace {

FileFaultHook& FaultHook() {
    static FileFaultHook hook;
    return hook;
}

bool Faulted(FileOperation operation, const std::string& path) {
    return FaultHook() && FaultHook()(operation, path);
}

// The file a save must replace: the target of a symbolic link rather than the link itself.
fs::path SaveTarget(const std::string& path) {
    std::error_code ec;
    fs::path target(path);
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) {
            return resolved;
        }
    }
    return target;
}

std::string TemporaryNameBeside(const fs::path& target) {
    static std::mt19937_64 generator{std::random_device{}()};
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(generator()));
    fs::path temp = target;
    temp.replace_filename("." + target.filename().string() + "." + suffix + ".tmp");
    return temp.string();
}

#ifndef _WIN32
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

mode_t ModeForNewFile(const fs::path& target) {
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        return old.st_mode & 07777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}
#endif

}  // namespace

void SetFileFaultHook(FileFaultHook hook) {
    FaultHook() = std::move(hook);
}

bool RegularFileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(path), ec);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(fs::path(path), std::ios::binary);
    if (!in || Faulted(FileOperation::Read, path)) {
        throw FileError(FileError::Kind::Open, path);
    }
    std::string bytes;
    try {
        // One read of the size the file has now, then whatever it grew by meanwhile: large
        // rosters load without a copy per growth step.
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(fs::path(path), ec);
        bytes.resize(ec ? 0 : static_cast<std::size_t>(size));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        if (in) {
            bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    } catch (const std::ios_base::failure&) {
        // The stream buffer reports a failed read (a folder, an I/O error) by throwing, not
        // through the stream's state.
        throw FileError(FileError::Kind::Open, path);
    }
    if (in.bad()) {
        throw FileError(FileError::Kind::Open, path);
    }
    return bytes;
}

void ReplaceFileBytes(const std::string& path, std::string_view bytes) {
    const fs::path target = SaveTarget(path);
#ifdef _WIN32
    const std::string temp = TemporaryNameBeside(target);
    {
        std::ofstream out(fs::path(temp), std::ios::binary | std::ios::trunc);
        if (!out)
            throw FileError(FileError::Kind::Create, path);
        const bool faulted = Faulted(FileOperation::Replace, path);
        const std::string_view part = faulted ? bytes.substr(0, bytes.size() / 2) : bytes;
        out.write(part.data(), static_cast<std::streamsize>(part.size()));
        out.flush();
        if (!out || faulted) {
            out.close();
            std::remove(temp.c_str());
            throw FileError(FileError::Kind::Write, path);
        }
    }
    std::error_code ec;
    fs::rename(fs::path(temp), target, ec);
    if (ec) {
        std::remove(temp.c_str());
        throw FileError(FileError::Kind::Create, path);
    }
#else
    // A save that was killed leaves its temporary file behind. A process that inherited the
    // same name sequence (a fork), or a platform whose random_device is not random, would pick
    // that name again; take the next one instead of failing every later save.
    std::string temp = TemporaryNameBeside(target);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    for (int attempt = 1; fd < 0 && errno == EEXIST && attempt < 64; ++attempt) {
        temp = TemporaryNameBeside(target);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    if (fd < 0) {
        throw FileError(FileError::Kind::Create, path);
    }
    const bool faulted = Faulted(FileOperation::Replace, path);
    const bool written = WriteAll(fd, faulted ? bytes.substr(0, bytes.size() / 2) : bytes) &&
                         !faulted && ::fchmod(fd, ModeForNewFile(target)) == 0 && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temp.c_str());
        throw FileError(FileError::Kind::Write, path);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        throw FileError(FileError::Kind::Create, path);
    }
#endif
}

}  // namespace tolvek
