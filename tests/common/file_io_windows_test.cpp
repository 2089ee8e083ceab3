// What only the Windows build does with files.

#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "common/data_files.h"
#include "common/file_error.h"
#include "common/file_io.h"
#include "support/cases.h"
#include "support/file_hooks.h"
#include "support/files.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;
using test_support::NamesIn;
using test_support::TempDir;
using test_support::WriteBytes;

// A save under way holds its temporary file open without sharing; a start-up clean-up must
// leave that one alone and remove the ones killed saves left.
TEST(WindowsFilesTest, LeftoversAreRemovedButNotTheOneASaveHolds) {
    TempDir dir;
    const fs::path roster = dir.Path() / "tolvek.txt";
    ASSERT_TRUE(WriteBytes(roster, "roster\r\n"));
    ASSERT_TRUE(WriteBytes(dir.Path() / ".tolvek.txt.0123456789abcdef.tmp", "left"));
    const fs::path held = dir.Path() / ".tolvek.txt.fedcba9876543210.tmp";
    const HANDLE handle = CreateFileW(held.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);

    RemoveLeftoverTemporaries(roster.string());

    EXPECT_EQ(NamesIn(dir.Path()),
              (std::set<std::string>{"tolvek.txt", ".tolvek.txt.fedcba9876543210.tmp"}));
    CloseHandle(handle);
}

// The replaced file keeps what Windows keeps with a file (ReplaceFileW): here, its attributes.
TEST(WindowsFilesTest, AReplacedFileKeepsItsAttributes) {
    TempDir dir;
    const fs::path roster = dir.Path() / "tolvek.txt";
    ASSERT_TRUE(WriteBytes(roster, "old\r\n"));
    ASSERT_TRUE(SetFileAttributesW(roster.c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN));

    ReplaceFileBytes(roster.string(), "new\r\n");

    EXPECT_EQ(test_support::ReadBytes(roster), "new\r\n");
    EXPECT_NE(GetFileAttributesW(roster.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"tolvek.txt"});
}

// A file that another program holds open for reading, as an editor may, can still be replaced.
TEST(WindowsFilesTest, AFileOpenForReadingElsewhereIsReplaced) {
    TempDir dir;
    const fs::path roster = dir.Path() / "tolvek.txt";
    ASSERT_TRUE(WriteBytes(roster, "old\r\n"));
    const HANDLE reader = CreateFileW(roster.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);

    ReplaceFileBytes(roster.string(), "new\r\n");
    CloseHandle(reader);

    EXPECT_EQ(test_support::ReadBytes(roster), "new\r\n");
}

// A read-only file is reported and left as it is, read-only still.
TEST(WindowsFilesTest, AReadOnlyFileIsLeftAsItIs) {
    TempDir dir;
    const fs::path roster = dir.Path() / "tolvek.txt";
    ASSERT_TRUE(WriteBytes(roster, "old\r\n"));
    ASSERT_TRUE(SetFileAttributesW(roster.c_str(), FILE_ATTRIBUTE_READONLY));

    const std::optional<FileError> error =
        test_support::ErrorOf([&] { ReplaceFileBytes(roster.string(), "new\r\n"); });

    ASSERT_TRUE(error) << "no error raised";
    EXPECT_EQ(error->kind(), FileError::Kind::Create);
    EXPECT_EQ(error->path(), roster.string());
    EXPECT_FALSE(error->reason().empty());
    EXPECT_EQ(test_support::ReadBytes(roster), "old\r\n");
    EXPECT_NE(GetFileAttributesW(roster.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"tolvek.txt"});
    SetFileAttributesW(roster.c_str(), FILE_ATTRIBUTE_NORMAL);  // so that the folder can go
}

// The reasons the program words itself are Japanese like the rest of the window, not the
// C library's English.
struct ReasonCase : test_support::NamedCase<ReasonCase> {
    std::function<void(const fs::path& folder, const std::string& file)> act;
    std::string reason;
};

class OwnReasonTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(OwnReasonTest, IsJapanese) {
    TempDir dir;
    const fs::path folder = dir.Path() / "folder";
    ASSERT_TRUE(fs::create_directory(folder));
    const std::string file = (dir.Path() / "tolvek.txt").string();
    ASSERT_TRUE(WriteBytes(file, "old\r\n"));

    const std::optional<FileError> error =
        test_support::ErrorOf([&] { GetParam().act(folder, file); });

    ASSERT_TRUE(error) << "no error raised";
    EXPECT_EQ(error->reason(), GetParam().reason);
}

void FailOn(FileOperation failing, const std::string& file, const std::function<void()>& act) {
    const test_support::ScopedFileHook hook(
        [failing, file](FileOperation operation, const std::string& path) {
            return operation == failing && path == file;
        });
    act();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OwnReasonTest,
    ::testing::Values(ReasonCase{"ReadingAFolder",
                                 [](const fs::path& folder, const std::string&) {
                                     ReadFileBytes(folder.string());
                                 },
                                 "ディレクトリです"},
                      ReasonCase{"ReplacingAFolder",
                                 [](const fs::path& folder, const std::string&) {
                                     ReplaceFileBytes(folder.string(), "new\r\n");
                                 },
                                 "ディレクトリです"},
                      ReasonCase{"AFailedRead",
                                 [](const fs::path&, const std::string& file) {
                                     FailOn(FileOperation::Read, file,
                                            [&file] { ReadFileBytes(file); });
                                 },
                                 "入力/出力エラーです"},
                      ReasonCase{"AFailedFlush",
                                 [](const fs::path&, const std::string& file) {
                                     FailOn(FileOperation::Flush, file,
                                            [&file] { ReplaceFileBytes(file, "new\r\n"); });
                                 },
                                 "入力/出力エラーです"}),
    test_support::RowName());

TEST(WindowsFilesTest, AnErrorNumberWithoutWordsIsNamedInJapanese) {
    EXPECT_EQ(SystemReason(EDOM), "エラー番号 " + std::to_string(EDOM));
}

// Program Files is found by the system's name for it, whatever its case, its separators and a
// folder's trailing separator; a folder whose name only begins alike is not inside it.
TEST(WindowsFilesTest, TheProgramsFolderIsKnownByItsSystemName) {
    wchar_t programs[MAX_PATH];
    ASSERT_NE(ExpandEnvironmentStringsW(L"%ProgramFiles%", programs, MAX_PATH), 0u);
    const std::u8string utf8 = fs::path(programs).u8string();
    const std::string folder(utf8.begin(), utf8.end());
    std::string upper = folder;
    for (char& c : upper) {
        c = c == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_TRUE(IsInProgramsFolder(folder));
    EXPECT_TRUE(IsInProgramsFolder(folder + "\\Tolvek"));
    EXPECT_TRUE(IsInProgramsFolder(upper + "/TOLVEK/"));
    EXPECT_FALSE(IsInProgramsFolder(folder + " Extra\\Tolvek"));
    EXPECT_FALSE(IsInProgramsFolder(fs::temp_directory_path().string()));
}

// The UTF-8 text of a path, as the program's paths are.
std::string Utf8(const fs::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

// The system's short (8.3) form of an existing path.
fs::path ShortForm(const fs::path& path) {
    std::wstring text(MAX_PATH, L'\0');
    const DWORD length = GetShortPathNameW(path.c_str(), text.data(), MAX_PATH);
    text.resize(length < MAX_PATH ? length : 0);
    return text;
}

// A program started by its short path (C:\PROGRA~1\Tolvek\tolvek.exe, as a shortcut or another
// program may name it) is still in Program Files, and keeps its data in %APPDATA%: otherwise
// a run that may write there would put its files beside the program, and every later start
// would use them.
TEST(WindowsFilesTest, AProgramStartedByItsShortPathIsInProgramFiles) {
    wchar_t programs[MAX_PATH];
    ASSERT_NE(ExpandEnvironmentStringsW(L"%ProgramFiles%", programs, MAX_PATH), 0u);
    const fs::path folder = fs::path(programs) / L"Tolvek long folder name";
    fs::create_directories(folder);
    const fs::path shortFolder = ShortForm(folder);
    ASSERT_FALSE(shortFolder.empty());
    ASSERT_NE(shortFolder, folder) << "the system gives the folder a short name";
    const std::string executable = Utf8(shortFolder / L"tolvek.exe");

    EXPECT_TRUE(IsInProgramsFolder(Utf8(shortFolder)));
    const DataFilePaths paths = DataFilePaths::Find(executable);
    EXPECT_TRUE(paths.userFolder) << "data beside the program, in " << paths.folder;

    // A folder outside Program Files stays outside by its short name too.
    TempDir outside;
    const fs::path other = outside.Path() / L"another long folder name";
    fs::create_directories(other);
    ASSERT_NE(ShortForm(other), other);
    EXPECT_FALSE(IsInProgramsFolder(Utf8(ShortForm(other))));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace tolvek
