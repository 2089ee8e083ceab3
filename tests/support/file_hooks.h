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

// Counts the reads of one file while it lives; every read still happens.
class ReadCounter {
public:
    explicit ReadCounter(std::string path)
        : hook_([this, path = std::move(path)](FileOperation operation, const std::string& p) {
              reads_ += operation == FileOperation::Read && p == path;
              return false;
          }) {}
    int Reads() const { return reads_; }

private:
    int reads_ = 0;
    ScopedFileHook hook_;
};

}  // namespace tolvek::test_support
