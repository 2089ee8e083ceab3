#pragma once
// File fault hooks and flush wrappers for one test: installed by the constructor and removed
// again by the destructor, even when the test fails.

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

// A wrapper around every flush to disk for one test, removed again by the destructor.
class ScopedFlushWrapper {
public:
    explicit ScopedFlushWrapper(FlushWrapper wrapper) { SetFlushWrapper(std::move(wrapper)); }
    ~ScopedFlushWrapper() { SetFlushWrapper(nullptr); }
    ScopedFlushWrapper(const ScopedFlushWrapper&) = delete;
    ScopedFlushWrapper& operator=(const ScopedFlushWrapper&) = delete;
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
