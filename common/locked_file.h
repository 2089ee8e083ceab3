#pragma once
// A file held open under an exclusive advisory lock. The system drops the lock when its holder
// ends, however it ends (a crash and kill -9 included): a lock that cannot be had means that a
// running program holds it, and a program that died never blocks the next one.
//
// Two uses: a lock file beside a data file makes the read, merge and replace of that file one
// step with respect to every other Tolvek; and a recovery journal stays locked while its
// program runs, so that another Tolvek can tell a living journal from one left by a crash.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/data_files.h"

namespace tolvek {

class LockedFile {
public:
    // Opens the file at `path`, creating it (hidden, private: see CreateNewPrivateFile) when
    // there is none, and locks it, waiting up to `wait` while another program holds the lock.
    // A file found there is used only when it is this user's own (see IsOwnPrivateFile). Where
    // the name is free and no file may be created, it holds nothing: a save there fails alone.
    // Throws FileError(Create) on `path` when anything else is in the way (a folder, a link,
    // another user's file), and on `reportPath` when the wait runs out.
    static LockedFile Acquire(const std::string& path, std::chrono::milliseconds wait,
                              const std::string& reportPath);
    // Creates a new, hidden, private file that must not exist yet (see CreateNewPrivateFile),
    // and locks it. Throws FileError(Create).
    static LockedFile CreateNew(const std::string& path);
    // Opens an existing regular file (never through a link) and locks it without waiting: none
    // when another program holds the lock, or when the file cannot be opened (it is gone, or
    // not a regular file). Another user's file may be opened: see IsOwn.
    static std::optional<LockedFile> TryOpenExisting(const std::string& path);

    LockedFile(LockedFile&& other) noexcept;
    LockedFile& operator=(LockedFile&& other) noexcept;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    ~LockedFile();  // closes the file, which releases the lock

    const std::string& Path() const { return path_; }
    // True when the file is this user's own and no one else may write it: only such a file is
    // read and trusted (see IsOwnPrivateFile).
    bool IsOwn() const;
    // The whole file. Throws FileError(Open).
    std::string ReadAll() const;
    // Writes `bytes` at the end and flushes them to the disk before it returns, through the
    // fault seam and the flush seam of file_io.h. Throws FileError(Write).
    void Append(std::string_view bytes);
    // Empties the file and writes `bytes`, flushed. Throws FileError(Write).
    void Rewrite(std::string_view bytes);
    // Gives the file the name `to`, which must be new, in one step: a crash leaves it under one
    // name or the other, and the lock stays held. Throws FileError(Create) on `to`.
    void Rename(const std::string& to);
    // Removes the file's name; the lock is held until the file is closed. Failures are
    // ignored: a name left behind belongs to no running program and is taken care of later.
    void RemoveName();

private:
    LockedFile(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    void Close();

    std::intptr_t handle_;  // a descriptor, or a Windows handle; -1 when none
    std::string path_;
};

// A lock held for one short operation, on a hidden lock file. Where the system lets a locked
// file lose its name safely (POSIX), the file is removed again when the lock is released, so
// that nothing is left in the folder; a program waiting on the old file then finds it unnamed
// and takes the lock anew. Windows keeps the hidden file.
class ScopedLock {
public:
    // Waits as LockedFile::Acquire does; throws FileError(Create) on `reportPath`.
    ScopedLock(const std::string& lockPath, std::chrono::milliseconds wait,
               const std::string& reportPath);
    ~ScopedLock();
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    LockedFile file_;
};

// The paths of the hidden files beside `path` whose names begin as HiddenNameBeside(path,
// `suffixStart`) does, in no particular order. A folder that cannot be read gives none.
std::vector<std::string> HiddenFilesBeside(const std::string& path, std::string_view suffixStart);

}  // namespace tolvek
