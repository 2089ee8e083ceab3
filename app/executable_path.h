#pragma once
// The executable's own path, which decides where the data files are.

#include <optional>
#include <string>

namespace tolvek {

struct ExecutablePath {
    // The path's bytes exactly as the system gives them (no decoding, no length limit of its
    // own); none when the system cannot tell.
    std::optional<std::string> bytes;
    std::string whyUnknown;  // the system's reason when `bytes` is missing
};

ExecutablePath ThisExecutable();

}  // namespace tolvek
