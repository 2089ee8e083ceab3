/*
 * Exercises reading, existence checks and whole-file replacement against real files in a fresh
 * temporary folder for each test. Expected failures are caught as FileError values and compared by
 * kind, and in places by path and message as well. After a replacement, most tests also list the
 * folder, so a leftover temporary file fails them. Read errors, short writes and flushes are hard
 * to provoke on a real disk, so scoped hook objects step in; they must be constructed before the
 * call under test and stay alive through it.
 */
#include "common/file_io.h"
#include "support/file_hooks.h"
#include "support/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/file_error.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;

using test_support::NamesIn;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

using test_support::ErrorOf;

// An operation that raises nothing yields nullopt, which compares unequal to every Kind, so
// EXPECT_EQ fails cleanly instead of reading an empty optional.
std::optional<FileError::Kind> KindOf(const std::function<void()>& operation) {
    const std::optional<FileError> error = ErrorOf(operation);
    return error ? std::optional(error->kind()) : std::nullopt;
}

// Bytes that a text-mode or converting write would alter.
constexpr char kBinaryBytes[] = "CR LF\r\nLF\nNUL\0\x83[\x95\\\xFF";
// The explicit length keeps the embedded NUL: the array has 20 bytes, minus the terminator gives
// 19. Built from the pointer alone, the string would stop after 13.
const std::string kBinary(kBinaryBytes, sizeof kBinaryBytes - 1);

TEST(RegularFileExistsTest, OnlyRegularFilesCount) {
    TempDir dir;
    // create_symlink throws where links cannot be made, so this check has to come first.
    if (!test_support::SymbolicLinksWork(dir.Path())) {
        GTEST_SKIP() << "this system makes no symbolic links";
    }
    WriteBytes(dir.File("file.txt"), "x");
    fs::create_directory(dir.Path() / "folder.txt");
    fs::create_symlink(dir.Path() / "file.txt", dir.Path() / "link.txt");
    // Creating a link does not require its target to exist. A link is judged by what it leads to:
    // link.txt counts as a regular file, this one does not.
    fs::create_symlink(dir.Path() / "gone.txt", dir.Path() / "dangling.txt");

    EXPECT_TRUE(RegularFileExists(dir.File("file.txt")));
    EXPECT_FALSE(RegularFileExists(dir.File("folder.txt")));
    EXPECT_FALSE(RegularFileExists(dir.File("missing.txt")));
    EXPECT_TRUE(RegularFileExists(dir.File("link.txt")));
    EXPECT_FALSE(RegularFileExists(dir.File("dangling.txt")));
    EXPECT_FALSE(RegularFileExists(""));
}

TEST(ReadFileBytesTest, ReturnsExactBytes) {
    TempDir dir;
    WriteBytes(dir.File("data.bin"), kBinary);
    WriteBytes(dir.File("empty.txt"), "");
    EXPECT_EQ(ReadFileBytes(dir.File("data.bin")), kBinary);
    EXPECT_EQ(ReadFileBytes(dir.File("empty.txt")), "");
}

TEST(ReadFileBytesTest, MissingFileRaisesOpenNamingThePath) {
    TempDir dir;
    const std::string path = dir.File("missing.txt");
    const std::optional<FileError> error = ErrorOf([&] { ReadFileBytes(path); });
    // Stops the test here, since the lines below dereference the optional.
    ASSERT_TRUE(error) << "no error raised";
    EXPECT_EQ(error->kind(), FileError::Kind::Open);
    EXPECT_EQ(error->path(), path);
    // ファイル <path> は開けません (UTF-8)
    EXPECT_EQ(std::string(error->what()),
              "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB " + path +
                  " \xE3\x81\xAF\xE9\x96\x8B\xE3\x81\x91\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93");
}

// Some systems let a directory be opened for reading and fail only at the first read. The caller
// must see Open either way.
TEST(ReadFileBytesTest, DirectoryRaisesOpen) {
    TempDir dir;
    fs::create_directory(dir.Path() / "folder.txt");
    EXPECT_EQ(KindOf([&] { ReadFileBytes(dir.File("folder.txt")); }), FileError::Kind::Open);
}

TEST(ReplaceFileBytesTest, CreatesFileWithExactBytesAndNoLeftovers) {
    TempDir dir;
    ReplaceFileBytes(dir.File("new.txt"), kBinary);
    EXPECT_EQ(ReadBytes(dir.File("new.txt")), kBinary);
    EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"new.txt"});
}

TEST(ReplaceFileBytesTest, ReplacesLongerContentAndKeepsPermissions) {
    TempDir dir;
    const std::string path = dir.File("old.txt");
    // 54 bytes against the 5 that replace them: writing over the start without truncating would
    // leave 49 old bytes behind.
    WriteBytes(path, "a longer old content that must not survive as a tail\r\n");
    // Mode 0640 tells kept permissions from fresh ones: with the common umask 022 a new file would
    // get 0644.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    ReplaceFileBytes(path, "new\r\n");

    EXPECT_EQ(ReadBytes(path), "new\r\n");
#ifndef _WIN32  // Windows files have no such mode, only a read-only flag
    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"old.txt"});
}

TEST(ReplaceFileBytesTest, EmptyBytesGiveEmptyFile) {
    TempDir dir;
    const std::string path = dir.File("old.txt");
    WriteBytes(path, "old");
    ReplaceFileBytes(path, "");
    // Asserted first because file_size throws when the file is missing.
    ASSERT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(fs::file_size(path), 0u);
}

TEST(ReplaceFileBytesTest, DirectoryInTheWayRaisesCreateAndStays) {
    TempDir dir;
    const fs::path folder = dir.Path() / "roster.txt";
    fs::create_directory(folder);
    // The file inside shows that the folder was not removed and made anew.
    WriteBytes((folder / "inside").string(), "kept");

    const std::optional<FileError> error =
        ErrorOf([&] { ReplaceFileBytes(folder.string(), "new"); });
    ASSERT_TRUE(error) << "no error raised";
    EXPECT_EQ(error->kind(), FileError::Kind::Create);
    EXPECT_EQ(error->path(), folder.string());
    // ファイル <path> を作成できません (UTF-8)
    EXPECT_EQ(std::string(error->what()),
              "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB " + folder.string() +
                  " \xE3\x82\x92\xE4\xBD\x9C\xE6\x88\x90\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE"
                  "\xE3\x81\x9B\xE3\x82\x93");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(ReadBytes((folder / "inside").string()), "kept");
    EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"roster.txt"});
}

TEST(ReplaceFileBytesTest, MissingFolderRaisesCreate) {
    TempDir dir;
    const std::string path = dir.File("no/such/folder.txt");
    EXPECT_EQ(KindOf([&] { ReplaceFileBytes(path, "new"); }), FileError::Kind::Create);
    // The missing parent folders must not be created on the way to the error.
    EXPECT_TRUE(NamesIn(dir.Path()).empty());
}

TEST(ReplaceFileBytesTest, ReadOnlyFolderKeepsOldFileWhole) {
    TempDir dir;
    const fs::path folder = dir.Path() / "locked";
    fs::create_directory(folder);
    const std::string path = (folder / "roster.txt").string();
    WriteBytes(path, "old content\r\n");
    // Without write permission on the folder no entry can be added or renamed, yet roster.txt
    // itself stays writable. Falling back to writing it in place would therefore succeed, and the
    // checks below would catch it.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);

    // Whoever ignores permissions (root) can still write here; the check then means nothing.
    const std::string probe = (folder / "probe").string();
    if (std::ofstream(probe).good()) {
        fs::remove(probe);
        GTEST_SKIP() << "permissions are not enforced for this user";
    }

    EXPECT_EQ(KindOf([&] { ReplaceFileBytes(path, "new"); }), FileError::Kind::Create);
    EXPECT_EQ(ReadBytes(path), "old content\r\n");
    // Until the owner can write here again, nothing in the folder can be deleted, so this must
    // happen before the test ends.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(NamesIn(folder), std::set<std::string>{"roster.txt"});
}

TEST(ReplaceFileBytesTest, WriteStoppingShortKeepsOldFileAndLeavesNoTemporary) {
    TempDir dir;
    const std::string path = dir.File("roster.txt");
    WriteBytes(path, "old content\r\n");
    // Answers true only for a Replace of this exact path. The expected kind is Write, not Create,
    // because the failure comes while storing the content, not while making the file.
    const test_support::ScopedFileHook guard(
        [&path](FileOperation operation, const std::string& p) {
            return operation == FileOperation::Replace && p == path;
        });

    EXPECT_EQ(KindOf([&] { ReplaceFileBytes(path, "new content that is cut off halfway\r\n"); }),
              FileError::Kind::Write);
    EXPECT_EQ(ReadBytes(path), "old content\r\n");
    EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"roster.txt"});
}

TEST(ReadFileBytesTest, FailedReadRaisesOpen) {
    TempDir dir;
    const std::string path = dir.File("roster.txt");
    WriteBytes(path, "content");
    // The file exists and is readable, so the error can come only from this hook. A failed read
    // shares the kind Open with a failed open.
    const test_support::ScopedFileHook guard([](FileOperation operation, const std::string&) {
        return operation == FileOperation::Read;
    });
    const std::optional<FileError> error = ErrorOf([&] { ReadFileBytes(path); });
    ASSERT_TRUE(error) << "no error raised";
    EXPECT_EQ(error->kind(), FileError::Kind::Open);
    EXPECT_EQ(error->path(), path);
}

TEST(ReplaceFileBytesTest, FollowsSymbolicLinkAndReplacesItsTarget) {
    TempDir dir;
    if (!test_support::SymbolicLinksWork(dir.Path())) {
        GTEST_SKIP() << "this system makes no symbolic links";
    }
    fs::create_directory(dir.Path() / "real");
    fs::create_directory(dir.Path() / "links");
    const fs::path target = dir.Path() / "real" / "roster.txt";
    WriteBytes(target.string(), "old");
    // A relative link, resolved from the link's own folder.
    const fs::path link = dir.Path() / "links" / "roster.txt";
    fs::create_symlink("../real/roster.txt", link);

    // Renaming onto the link's own path would turn the link into a regular file and leave the
    // target at "old"; the checks below rule out both.
    ReplaceFileBytes(link.string(), "new");

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), fs::path("../real/roster.txt"));
    EXPECT_EQ(ReadBytes(target.string()), "new");
    // Both folders are listed because a temporary file could be left beside the target or beside
    // the link.
    EXPECT_EQ(NamesIn(dir.Path() / "real"), std::set<std::string>{"roster.txt"});
    EXPECT_EQ(NamesIn(dir.Path() / "links"), std::set<std::string>{"roster.txt"});
}

// The new bytes are on disk before the rename makes them the file: a power cut just after the
// rename never finds the name holding an empty or partial file.
TEST(ReplaceFileBytesTest, FlushesTheWholeNewFileBeforeTheRename) {
    TempDir dir;
    const std::string path = dir.File("roster.txt");
    const std::string bytes = "new\r\n" + kBinary;
    WriteBytes(path, "old\r\n");
    std::vector<std::string> flushes;
    // The wrapper runs in place of each flush, so it must call the real one and pass its result
    // on. It records the state beforehand: while path still reads "old\r\n", the rename has not
    // happened.
    const test_support::ScopedFlushWrapper wrapper(
        [&](const std::string& file, const std::function<bool()>& flush) {
            std::string seen = NameTheSameFile(file, path) ? "the file" : "a new file";
            seen += ReadBytes(path) == "old\r\n" ? " before the rename" : " after the rename";
#ifndef _WIN32  // on Windows a save holds its temporary file open for itself alone
            seen += ReadBytes(file) == bytes ? ", whole" : ", not whole";
#endif
            const bool flushed = flush();
            flushes.push_back(seen + (flushed ? "" : ", failed"));
            return flushed;
        });

    ReplaceFileBytes(path, bytes);

    EXPECT_EQ(ReadBytes(path), bytes);
#ifdef _WIN32
    EXPECT_EQ(flushes, std::vector<std::string>{"a new file before the rename"});
#else
    // Comparing the whole list demands exactly one flush, and a successful one, since a failure
    // would append ", failed".
    EXPECT_EQ(flushes, std::vector<std::string>{"a new file before the rename, whole"});
#endif
}

// Japanese folder and file names: the paths are bytes on POSIX systems and UTF-8 on Windows,
// where they must reach the system as the same characters, not through a code page.
TEST(ReplaceFileBytesTest, JapaneseFolderAndFileNames) {
    TempDir dir;
    const fs::path folder = dir.Path() / fs::path(u8"選手データ");
    fs::create_directory(folder);
    // In Shift_JIS the second byte of ソ is 0x5C, the backslash, so a path passed through that code
    // page could be split in the wrong place. The UTF-8 units are copied one by one into a plain
    // string, without conversion.
    const std::u8string base = (folder / fs::path(u8"名簿ソ.txt")).u8string();
    const std::string path(base.begin(), base.end());

    ReplaceFileBytes(path, "new\r\n");

    EXPECT_TRUE(fs::is_regular_file(folder / fs::path(u8"名簿ソ.txt")));
    EXPECT_TRUE(RegularFileExists(path));
    EXPECT_EQ(ReadFileBytes(path), "new\r\n");
    // The first call created the file; this one covers replacing an existing file under the same
    // name.
    ReplaceFileBytes(path, "newer\r\n");
    EXPECT_EQ(ReadFileBytes(path), "newer\r\n");
    // Compared as byte strings: GoogleTest prints no char8_t strings here.
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace(name.begin(), name.end());
    }
    EXPECT_EQ(names, std::set<std::string>{"名簿ソ.txt"});
}

}  // namespace
}  // namespace tolvek
