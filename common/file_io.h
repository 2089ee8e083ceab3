#pragma once
// Whole-file reads and crash-safe whole-file replacement. Every data file goes through here.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tolvek {

// A data-file path as the system's file functions take it. Paths are bytes as the system gave
// them on POSIX systems and UTF-8 on Windows, where they become wide characters here.
std::filesystem::path NativePath(const std::string& path);

// True when a regular file (not a folder) exists at `path`.
bool RegularFileExists(const std::string& path);

// True when this user may create files in the folder (root may in every folder).
bool MayCreateFilesIn(const std::string& folder);

// True when the folder is the system's folder of installed programs or inside it (Program Files
// on Windows, either of its two; /usr or /opt elsewhere, the folder's links resolved first).
bool IsInProgramsFolder(const std::string& folder);

// Creates the folder, and the folders above it that are missing. A new folder is the user's
// own (mode 0700 on POSIX systems, as the XDG base-directory rules ask of a data folder), since
// it holds the user's data. Throws FileError(Create) with the system's reason when it cannot.
void CreateFolder(const std::string& folder);

// What identifies one version of a file without reading it: a replace gives a new file (a new
// inode), and writing in place changes the size or the modification and change times.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// True when the two paths name the same file: the same text, or the same file reached through
// another name (a link).
bool NameTheSameFile(const std::string& a, const std::string& b);

// The stamp of the regular file at `path` (links followed); none when there is none.
std::optional<FileStamp> StampOf(const std::string& path);

// The file's bytes. Throws FileError(Open) when it cannot be opened or read, or when it is not a
// regular file: a FIFO or a device is never read, and opening one never waits for a writer.
// `stamp`, when given, receives the stamp of the file that was read.
std::string ReadFileBytes(const std::string& path, FileStamp* stamp = nullptr);

// Replaces the file's content atomically: the bytes go to a temporary file in the same folder,
// which is flushed to disk and then renamed over the old file. A failed or interrupted save
// leaves the old file whole. A symbolic link is followed, so the file it names is replaced.
// The replaced file keeps its owner, group, permissions, access control list and extended
// attributes (on Windows, what ReplaceFileW keeps: not the owner). Where this user cannot give the new file those (another user's file), the bytes
// are written into the old file itself instead, after a copy of its old bytes went to a hidden
// file beside it: a failure puts the old bytes back, and the copy is kept, and named in the
// error, only when even that fails.
// Only a regular file is ever replaced: a path that names a folder, a FIFO, a socket or a device
// (or a link to one), or a link whose target is missing, is left exactly as it is, and so is a
// file the user may not write (read-only, or without any write permission even for an
// administrator).
// Throws FileError(Create) when the file cannot be created or replaced and FileError(Write)
// when writing or flushing stops short; the error carries the system's reason.
void ReplaceFileBytes(const std::string& path, std::string_view bytes);
// The same with the content given in pieces, written one after the other.
void ReplaceFileBytes(const std::string& path, std::span<const std::string_view> pieces);

// Removes the temporary files that saves of `path` left behind when they were killed. A save
// under way keeps its temporary file locked, so another running program's save is never
// disturbed. Failures are ignored: a leftover that cannot be removed does no harm.
void RemoveLeftoverTemporaries(const std::string& path);

// Creates a new file beside the user's data (a journal, a lock, a kept copy) for reading and
// writing: the name must be free, a link in its place is never followed, and only this user may
// read or write the file (mode 0600 on POSIX systems; on Windows what the folder grants). The
// open descriptor (POSIX) or handle (Windows), or -1 with the system's error set (errno,
// GetLastError) when the file cannot be created.
std::intptr_t CreateNewPrivateFile(const std::string& path);

// True when a file of that kind found beside the data (open as `handle`) may be trusted: a
// regular file of the running user that no one else may write. Anything else may have been
// put there by someone else, and is never read, written or replayed.
bool IsOwnPrivateFile(std::intptr_t handle);

// Writes `bytes` into a new private file (see CreateNewPrivateFile) and flushes it to disk.
// False when the name is taken (by a file or a link, which is left as it is). Throws
// FileError(Create) when the file cannot be created and FileError(Write) when writing or
// flushing stops short; a file that could not be written whole is removed.
bool WriteNewPrivateFile(const std::string& path, std::string_view bytes);

// Puts back a data file whose last save was writing into the file itself (another user's file,
// see ReplaceFileBytes) and was killed: the copy of its old bytes that such a save keeps beside
// it while it writes is written back into the file, and removed. Only a copy that is this
// user's own (see IsOwnPrivateFile) and that no running save holds is used. The path of the
// copy that was put back; none when there was none. Throws FileError when the file cannot be
// written; the copy then stays.
std::optional<std::string> RestoreInterruptedWrite(const std::string& path);

// A seam for fault-injection tests: when the hook returns true for an operation on a path, that
// operation fails as a broken disk or a locked file would make it fail. A failing replace
// writes part of the bytes to its temporary file first, so the clean-up path runs for real; a
// failing flush fails after every byte was written, just before the rename.
// The recovery journal's writes go through the same seam: creating it and appending to it count
// as a replace (a failing append writes half its bytes), its flush as a flush.
enum class FileOperation { Read, Replace, Flush };
using FileFaultHook = std::function<bool(FileOperation operation, const std::string& path)>;
void SetFileFaultHook(FileFaultHook hook);

// A seam for tests around the system call that flushes a file to disk (fsync,
// FlushFileBuffers): every flush goes through the wrapper, which is given the path of the file
// being flushed (a temporary file, a copy, or the data file itself) and the real call, which it
// makes itself; what it returns is the flush's outcome. A test sees which file was flushed, and
// when.
using FlushWrapper =
    std::function<bool(const std::string& file, const std::function<bool()>& flush)>;
void SetFlushWrapper(FlushWrapper wrapper);

}  // namespace tolvek
