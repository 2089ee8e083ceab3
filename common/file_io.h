#pragma once
// Whole-file reads and crash-safe whole-file replacement. Every data file goes through here.

#include <functional>
#include <string>
#include <string_view>

namespace tolvek {

// True when a regular file (not a folder) exists at `path`.
bool RegularFileExists(const std::string& path);

// The file's bytes. Throws FileError(Open) when it cannot be opened or read.
std::string ReadFileBytes(const std::string& path);

// Replaces the file's content atomically: the bytes go to a temporary file in the same folder,
// which is flushed to disk and then renamed over the old file. A failed or interrupted save
// leaves the old file whole. A symbolic link is followed, so the file it names is replaced.
// Throws FileError(Create) when the file cannot be created or replaced and FileError(Write)
// when writing stops short.
void ReplaceFileBytes(const std::string& path, std::string_view bytes);

// A seam for fault-injection tests: when the hook returns true for an operation on a path, that
// operation fails as a broken disk or a locked file would make it fail. A failing replace
// writes part of the bytes to its temporary file first, so the clean-up path runs for real.
enum class FileOperation { Read, Replace };
using FileFaultHook = std::function<bool(FileOperation operation, const std::string& path)>;
void SetFileFaultHook(FileFaultHook hook);

}  // namespace tolvek
