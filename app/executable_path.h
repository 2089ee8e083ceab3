#pragma once
// The executable's own path, which decides where the data files are.

#include <optional>
#include <string>

class QString;

namespace tolvek {

struct ExecutablePath {
    // The path's bytes exactly as the system gives them (no decoding, no length limit of its
    // own); none when the system cannot tell.
    std::optional<std::string> bytes;
    std::string whyUnknown;  // the system's reason when `bytes` is missing
};

ExecutablePath ThisExecutable();

// A given path, in the form the data-file names are built from: the system's file-name bytes
// on Linux, UTF-8 on Windows (where files are opened by wide-character names).
ExecutablePath ExecutableAt(const QString& path);

}  // namespace tolvek
