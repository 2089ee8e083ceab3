#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_error.h"
#include "common/file_io.h"
#include "common/file_io_internal.h"

// Files on Windows: wide-character paths, FlushFileBuffers, and ReplaceFileW, which keeps the
// replaced file's attributes, access control list and alternate data streams (not its owner:
// the new file is the saving user's). A save holds its temporary file open without
// sharing, so that a clean-up of leftovers cannot delete it.

namespace fs = std::filesystem;

namespace tolvek {

using file_io_detail::Faulted;
using file_io_detail::IsTemporaryNameOf;
using file_io_detail::NameText;
using file_io_detail::TemporaryNameBeside;

// The reasons the program gives by error number on Windows: the ones the file code names and
// the ones the standard library's file functions report. Worded as the C library of a
// Japanese POSIX system words them, so that both systems say the same.
namespace {

struct NumberedReason {
    int error;
    const char* text;
};

constexpr NumberedReason kNumberedReasons[] = {
    {EISDIR, "ディレクトリです"},
    {EIO, "入力/出力エラーです"},
    {ENOENT, "そのようなファイルやディレクトリはありません"},
    {ENOTDIR, "ディレクトリではありません"},
    {EACCES, "許可がありません"},
    {EEXIST, "ファイルが存在します"},
    {ENOSPC, "デバイスに空き領域がありません"},
    {ENAMETOOLONG, "ファイル名が長すぎます"},
    {EINVAL, "無効な引数です"},
    {EBUSY, "デバイスもしくはリソースがビジー状態です"},
    {EROFS, "読み込み専用ファイルシステムです"},
};

}  // namespace

std::string SystemReason(int error) {
    for (const NumberedReason& reason : kNumberedReasons) {
        if (reason.error == error) {
            return reason.text;
        }
    }
    // Mingw's C library words the rest in English only: the number, in Japanese words.
    return "エラー番号 " + std::to_string(error);
}

namespace file_io_detail {

// The system's description of a Windows error code, in the user's language, as UTF-8.
std::string WindowsReason(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) {
        return "Windows error " + std::to_string(error);
    }
    std::wstring wide(text, length);
    LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ' ||
                             wide.back() == L'.' || wide.back() == L'\x3002')) {
        wide.pop_back();
    }
    return NameText(fs::path(wide));
}

std::string LastReason() {
    return WindowsReason(GetLastError());
}

}  // namespace file_io_detail

using file_io_detail::LastReason;
using file_io_detail::WindowsReason;

namespace {

// Closes the handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle& operator=(Handle&& other) noexcept {
        Close();
        handle_ = other.handle_;
        other.handle_ = INVALID_HANDLE_VALUE;
        return *this;
    }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool Close() {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle == INVALID_HANDLE_VALUE || CloseHandle(handle) != 0;
    }

private:
    HANDLE handle_;
};

std::uint64_t Join(DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// A file on a disk, not a folder and not a device such as NUL or CON.
bool IsRegular(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& info) {
    return GetFileType(handle) == FILE_TYPE_DISK &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string NotRegularReason(const BY_HANDLE_FILE_INFORMATION& info) {
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? SystemReason(EISDIR)
                                                                   : std::string(kNotARegularFile);
}

FileStamp StampFrom(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& info) {
    FileStamp stamp;
    stamp.device = info.dwVolumeSerialNumber;
    stamp.inode = Join(info.nFileIndexHigh, info.nFileIndexLow);
    stamp.size = Join(info.nFileSizeHigh, info.nFileSizeLow);
    // 100-nanosecond units; only equality matters.
    stamp.modifiedNs = static_cast<std::int64_t>(
        Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime) * 100);
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
        stamp.changedNs = basic.ChangeTime.QuadPart * 100;
    }
    return stamp;
}

Handle OpenForReading(const fs::path& path) {
    // Other programs may go on reading, writing and replacing the file meanwhile.
    return Handle(CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Why a file could not be opened for reading. Windows refuses to open a folder as a file with
// "access denied", which would send the user looking at permissions: the folder is named so.
std::string UnopenedReason(const fs::path& path) {
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return SystemReason(EISDIR);
    }
    return WindowsReason(error);
}

// The file a save must replace: the target of a symbolic link rather than the link itself.
// Anything but a regular file or a missing one is refused, and so is a link whose target is
// missing.
fs::path SaveTarget(const std::string& path) {
    const fs::path native = NativePath(path);
    std::error_code ec;
    const fs::file_status own = fs::symlink_status(native, ec);
    if (own.type() == fs::file_type::not_found) {
        return native;
    }
    fs::path target = native;
    if (own.type() == fs::file_type::symlink) {
        target = fs::canonical(native, ec);
        if (ec) {
            throw FileError(FileError::Kind::Create, path, ec.message());
        }
    }
    Handle handle(CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid()) {
        throw FileError(FileError::Kind::Create, path, LastReason());
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle.get(), &info)) {
        throw FileError(FileError::Kind::Create, path, LastReason());
    }
    if (!IsRegular(handle.get(), info)) {
        throw FileError(FileError::Kind::Create, path, NotRegularReason(info));
    }
    return target;
}

// A read-only file is left as it is: ReplaceFileW would put a new file in its place all the
// same, and the new one would not even be read-only.
void RefuseReadOnly(const fs::path& target, const std::string& path) {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        throw FileError(FileError::Kind::Create, path, WindowsReason(ERROR_ACCESS_DENIED));
    }
}

bool WriteAll(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

std::optional<FileStamp> StampOf(const std::string& path) {
    Handle handle(CreateFileW(NativePath(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!handle.valid() || !GetFileInformationByHandle(handle.get(), &info) ||
        !IsRegular(handle.get(), info)) {
        return std::nullopt;
    }
    return StampFrom(handle.get(), info);
}

std::string ReadFileBytes(const std::string& path, FileStamp* stamp) {
    const fs::path native = NativePath(path);
    Handle handle = OpenForReading(native);
    if (!handle.valid()) {
        throw FileError(FileError::Kind::Open, path, UnopenedReason(native));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle.get(), &info)) {
        throw FileError(FileError::Kind::Open, path, LastReason());
    }
    if (!IsRegular(handle.get(), info)) {
        throw FileError(FileError::Kind::Open, path, NotRegularReason(info));
    }
    if (Faulted(FileOperation::Read, path)) {
        throw FileError(FileError::Kind::Open, path, SystemReason(EIO));
    }
    std::string bytes(static_cast<std::size_t>(Join(info.nFileSizeHigh, info.nFileSizeLow)), '\0');
    std::size_t have = 0;
    while (true) {
        if (have == bytes.size()) {
            bytes.resize(have + std::max<std::size_t>(4096, have / 2));  // the file grew
        }
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - have, 1u << 30));
        DWORD read = 0;
        if (!ReadFile(handle.get(), bytes.data() + have, chunk, &read, nullptr)) {
            throw FileError(FileError::Kind::Open, path, LastReason());
        }
        if (read == 0) {
            break;
        }
        have += read;
    }
    bytes.resize(have);
    if (stamp) {
        *stamp = StampFrom(handle.get(), info);
    }
    return bytes;
}

void ReplaceFileBytes(const std::string& path, std::span<const std::string_view> pieces) {
    const fs::path target = SaveTarget(path);
    RefuseReadOnly(target, path);
    fs::path temp;
    Handle out(INVALID_HANDLE_VALUE);
    // A name left by a killed save is never reused: take the next one.
    for (int attempt = 0; attempt < 64 && !out.valid(); ++attempt) {
        temp = TemporaryNameBeside(target);
        out = Handle(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out.valid() && GetLastError() != ERROR_FILE_EXISTS) {
            throw FileError(FileError::Kind::Create, path, LastReason());
        }
    }
    if (!out.valid()) {
        throw FileError(FileError::Kind::Create, path, LastReason());
    }
    const auto fail = [&](FileError::Kind kind, std::string reason) {
        out.Close();
        DeleteFileW(temp.c_str());
        throw FileError(kind, path, std::move(reason));
    };
    if (Faulted(FileOperation::Replace, path)) {
        const std::string_view first = pieces.empty() ? std::string_view() : pieces[0];
        WriteAll(out.get(), first.substr(0, first.size() / 2));
        fail(FileError::Kind::Write, SystemReason(EIO));
    }
    for (const std::string_view piece : pieces) {
        if (!WriteAll(out.get(), piece))
            fail(FileError::Kind::Write, LastReason());
    }
    if (Faulted(FileOperation::Flush, path))
        fail(FileError::Kind::Write, SystemReason(EIO));
    if (!file_io_detail::FlushThrough(NameText(temp),
                                      [&out] { return FlushFileBuffers(out.get()) != 0; }))
        fail(FileError::Kind::Write, LastReason());
    if (!out.Close()) {
        DeleteFileW(temp.c_str());
        throw FileError(FileError::Kind::Write, path, LastReason());
    }
    std::error_code ec;
    const bool replacing = fs::exists(target, ec);
    if (replacing) {
        // ReplaceFileW is documented to carry these over; not every implementation does.
        const DWORD old = GetFileAttributesW(target.c_str());
        constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        if (old != INVALID_FILE_ATTRIBUTES && (old & kKept) != 0) {
            SetFileAttributesW(temp.c_str(), old & kKept);
        }
    }
    const BOOL moved =
        replacing ? ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                                 REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                                 nullptr, nullptr)
                  : MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!moved) {
        const std::string reason = LastReason();
        DeleteFileW(temp.c_str());
        throw FileError(FileError::Kind::Create, path, reason);
    }
}

void RemoveLeftoverTemporaries(const std::string& path) {
    std::error_code ec;
    fs::path target = fs::canonical(NativePath(path), ec);
    if (ec) {
        target = NativePath(path);  // no file yet: its leftovers lie beside the name
    }
    const std::string file = NameText(target.filename());
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::vector<fs::path> leftovers;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (IsTemporaryNameOf(NameText(it->path().filename()), file)) {
            leftovers.push_back(it->path());
        }
    }
    // A save under way holds its file open without sharing: deleting that one fails.
    for (const fs::path& leftover : leftovers) {
        DeleteFileW(leftover.c_str());
    }
}

std::intptr_t CreateNewPrivateFile(const std::string& path) {
    // CREATE_NEW fails on any name that exists; a reparse point (a link) in its place is
    // opened as itself, never followed. Every program shares these files: a lock on them, not
    // the sharing mode, says who holds them.
    const HANDLE handle = CreateFileW(NativePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(handle);
}

bool IsOwnPrivateFile(std::intptr_t handle) {
    // The user's folders are the user's own on Windows: a regular file that is not a link.
    const HANDLE file = reinterpret_cast<HANDLE>(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(file, &info) && IsRegular(file, info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool WriteNewPrivateFile(const std::string& path, std::string_view bytes) {
    const std::intptr_t created = CreateNewPrivateFile(path);
    if (created == -1) {
        if (GetLastError() == ERROR_FILE_EXISTS) {
            return false;
        }
        throw FileError(FileError::Kind::Create, path, LastReason());
    }
    Handle out(reinterpret_cast<HANDLE>(created));
    if (!WriteAll(out.get(), bytes) ||
        !file_io_detail::FlushThrough(path, [&out] { return FlushFileBuffers(out.get()) != 0; }) ||
        !out.Close()) {
        const std::string reason = LastReason();
        out.Close();
        DeleteFileW(NativePath(path).c_str());
        throw FileError(FileError::Kind::Write, path, reason);
    }
    return true;
}

// A save on Windows always replaces the file (ReplaceFileW keeps what a replace must keep):
// no write into a file itself is ever interrupted.
std::optional<std::string> RestoreInterruptedWrite(const std::string&) {
    return std::nullopt;
}

bool MayCreateFilesIn(const std::string& folder) {
    // Permissions on Windows come from access control lists, inherited and group-given, which
    // no attribute shows: creating a file (removed again when closed) is the reliable test.
    const fs::path probe = TemporaryNameBeside(NativePath(folder) / L"probe");
    const HANDLE handle =
        CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(handle);
    return true;
}

namespace {

// The path with each short (8.3) name replaced by its long one, as the system finds them: a
// program started as C:\PROGRA~1\Tolvek\tolvek.exe is in C:\Program Files. The path as given
// when the system cannot tell (a folder that does not exist).
std::wstring LongForm(const std::wstring& path) {
    const DWORD size = GetLongPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) {
        return path;
    }
    std::wstring longer(size, L'\0');
    const DWORD length = GetLongPathNameW(path.c_str(), longer.data(), size);
    if (length == 0 || length >= size) {
        return path;
    }
    longer.resize(length);
    return longer;
}

}  // namespace

bool IsInProgramsFolder(const std::string& folder) {
    // Compared by their absolute, normalised long forms, without regard to case, as Windows
    // names them.
    const auto comparable = [](const fs::path& path) {
        std::wstring text = LongForm(fs::absolute(path).lexically_normal().wstring());
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
        while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) {
            text.pop_back();
        }
        return text;
    };
    const std::wstring inside = comparable(NativePath(folder));
    for (const KNOWNFOLDERID& id : {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86}) {
        wchar_t* known = nullptr;
        if (SHGetKnownFolderPath(id, 0, nullptr, &known) == S_OK) {
            const std::wstring programs = comparable(fs::path(known));
            if (inside == programs ||
                (inside.starts_with(programs) && inside.size() > programs.size() &&
                 inside[programs.size()] == L'\\')) {
                CoTaskMemFree(known);
                return true;
            }
        }
        CoTaskMemFree(known);
    }
    return false;
}

void CreateFolder(const std::string& folder) {
    const fs::path path = NativePath(folder);
    if (path.has_parent_path() && path.parent_path() != path &&
        GetFileAttributesW(path.parent_path().c_str()) == INVALID_FILE_ATTRIBUTES) {
        CreateFolder(NameText(path.parent_path()));
    }
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        throw FileError(FileError::Kind::Create, folder, LastReason());
    }
}

}  // namespace tolvek
