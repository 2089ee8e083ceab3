#pragma once
// Files for the tests: a fresh folder per test, removed afterwards, and whole-file
// reads and writes that bypass the code under test.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace tolvek::test_support {

namespace fs = std::filesystem;

class TempDir {
public:
    // A new folder of a random name.
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

std::string ReadBytes(const fs::path& path);
bool WriteBytes(const fs::path& path, std::string_view bytes);

// The bytes of a file that must exist; a missing file fails the test.
std::string Bytes(const fs::path& path);

// Whether this system lets a test make symbolic links in `folder` (Windows asks for a
// privilege, and Wine has none to give).
bool SymbolicLinksWork(const fs::path& folder);

// The names in a folder, so that left-over temporary files show.
std::set<std::string> NamesIn(const fs::path& folder);

}  // namespace tolvek::test_support
