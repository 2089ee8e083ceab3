#pragma once
// Whole-file reads and crash-safe whole-file replacement. Every data file goes through here.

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

}  // namespace tolvek
