#pragma once
// File fault hooks for one test: installed by the constructor and removed again by the
// destructor, even when the test fails.

#include <string>
#include <utility>

#include "common/file_io.h"

namespace tolvek::test_support {

class ScopedFileHook {
public:
    explicit ScopedFileHook(FileFaultHook hook) { SetFileFaultHook(std::move(hook)); }
    ~ScopedFileHook() { SetFileFaultHook(nullptr); }
    ScopedFileHook(const ScopedFileHook&) = delete;
    ScopedFileHook& operator=(const ScopedFileHook&) = delete;
};

}  // namespace tolvek::test_support
