#pragma once
// What the two implementations of file_io share: the fault seam and the names of temporary
// files. Only the file_io sources include this.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/file_io.h"

namespace tolvek::file_io_detail {

// True when the fault-injection hook makes this operation fail.
bool Faulted(FileOperation operation, const std::string& path);

// Flushes a file to disk through the test seam: `flush` is the real call.
bool FlushThrough(const std::string& file, const std::function<bool()>& flush);

// A fresh name for the temporary file of a save of `target`, in the same folder:
// ".<name>.<16 hexadecimal digits>.tmp".
std::filesystem::path TemporaryNameBeside(const std::filesystem::path& target);

// True when `name` is what TemporaryNameBeside gives for a file named `file` (both UTF-8 on
// Windows, bytes elsewhere).
bool IsTemporaryNameOf(std::string_view name, std::string_view file);

// A fresh name for the copy of the old bytes that a save writing into a file keeps while it
// writes, in the same folder: ".<name>.<16 hexadecimal digits>.bak". A clean-up of leftover
// temporary files never takes it for one of those: it may be the only whole copy left.
std::filesystem::path BackupNameBeside(const std::filesystem::path& target);

// True when `name` is what BackupNameBeside gives for a file named `file`.
bool IsBackupNameOf(std::string_view name, std::string_view file);

// What the reason of a failed save that writes into a file adds when the old bytes could not
// be put back: where they are.
inline constexpr const char* kOldContentKeptIn = "元の内容は次のファイルに残してあります: ";

// A file name as the strings the data-file paths use.
std::string NameText(const std::filesystem::path& path);

#ifdef _WIN32
// The system's description of a Windows error code (a DWORD), in the user's language, as UTF-8;
// LastReason() describes the calling thread's last error.
std::string WindowsReason(unsigned long error);
std::string LastReason();
#endif

}  // namespace tolvek::file_io_detail
