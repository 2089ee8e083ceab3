/*
 * Gives tests a private folder and plain stream access to files, so that expected bytes do not
 * depend on the code being tested. TempDir owns its folder from constructor to destructor.
 */
#include "support/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace tolvek::test_support {

TempDir::TempDir() {
    // Creating the folder fails when the name is taken: another name is tried.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // The name takes 12 characters plus 16 hexadecimal digits and the terminator, 29 of the 32
        // bytes.
        std::snprintf(name, sizeof name, "tolvek_test_%08x%08x", random(), random());
        const fs::path candidate = fs::temp_directory_path() / name;
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    // The destructor does not run after this throw, and no folder has been made.
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have made the folder read-only; it must still go.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    // Errors go to ec because a destructor must not throw.
    fs::remove_all(path_, ec);
}

std::string ReadBytes(const fs::path& path) {
    // Binary mode keeps "\r\n" as two bytes on Windows. A file that cannot be opened reads as
    // empty.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WriteBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string Bytes(const fs::path& path) {
    // Not fatal: a missing file marks the test failed and the result is empty.
    EXPECT_TRUE(fs::exists(path)) << path;
    return ReadBytes(path);
}

bool SymbolicLinksWork(const fs::path& folder) {
    std::error_code ec;
    const fs::path probe = folder / "symbolic-link-probe";
    fs::create_symlink(folder, probe, ec);
    // Removes the link itself, not the folder it points to, and leaves ec untouched for the
    // result.
    fs::remove(probe);
    return !ec;
}

std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace tolvek::test_support
