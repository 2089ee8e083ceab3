#pragma once
// File fault hooks for one test: installed by the constructor and removed again by the
// destructor, even when the test fails.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "common/file_error.h"
#include "common/file_io.h"

namespace tolvek::test_support {

class ScopedFileHook {
public:
    explicit ScopedFileHook(FileFaultHook hook) { SetFileFaultHook(std::move(hook)); }
    ~ScopedFileHook() { SetFileFaultHook(nullptr); }
    ScopedFileHook(const ScopedFileHook&) = delete;
    ScopedFileHook& operator=(const ScopedFileHook&) = delete;
};

// The FileError that `operation` raises; none when it raises nothing.
inline std::optional<FileError> ErrorOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const FileError& error) {
        return error;
    }
    return std::nullopt;
}

}  // namespace tolvek::test_support
