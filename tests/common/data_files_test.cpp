#include "common/data_files.h"
#include "support/cases.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace tolvek {
namespace {

struct ExtCase : test_support::NamedCase<ExtCase> {
    std::string_view path;
    std::string_view extension;
    PathStyle style;
    std::string_view result;
};

class ChangeFileExtTest : public ::testing::TestWithParam<ExtCase> {};

TEST_P(ChangeFileExtTest, ReplacesOrAppendsExtension) {
    const ExtCase& c = GetParam();
    EXPECT_EQ(ChangeFileExt(c.path, c.extension, c.style), c.result);
}

constexpr PathStyle kPosix = PathStyle::Posix;
constexpr PathStyle kWin = PathStyle::Windows;

// Windows paths are UTF-8: 表 is E8 A1 A8, あ is E3 81 82. Read as Shift-JIS, 0x82 would be a
// lead byte taking the "\" after it as its second byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeFileExtTest,
    ::testing::Values(
        ExtCase{"posix_no_dot", "/opt/x/tolvek", ".txt", kPosix, "/opt/x/tolvek.txt"},
        ExtCase{"posix_replaces", "/opt/x/tolvek.bin", ".txt", kPosix, "/opt/x/tolvek.txt"},
        ExtCase{"posix_last_dot_only", "/a/b.tar.gz", ".txt", kPosix, "/a/b.tar.txt"},
        ExtCase{"posix_dot_in_folder", "/opt/x.d/tolvek", ".txt", kPosix, "/opt/x.d/tolvek.txt"},
        ExtCase{"posix_trailing_dot", "/a/b.", ".ini", kPosix, "/a/b.ini"},
        ExtCase{"posix_backslash_is_a_name_byte", "/a/b.c\\d", ".txt", kPosix, "/a/b.txt"},
        ExtCase{"posix_bare_name", "tolvek", ".txt", kPosix, "tolvek.txt"},
        ExtCase{"win_replaces", "C:\\Tools\\Tolvek.exe", ".txt", kWin, "C:\\Tools\\Tolvek.txt"},
        ExtCase{"win_no_dot", "C:\\Tools\\Tolvek", ".txt", kWin, "C:\\Tools\\Tolvek.txt"},
        ExtCase{"win_dot_in_folder", "C:\\My.Tools\\Tolvek", ".txt", kWin,
                "C:\\My.Tools\\Tolvek.txt"},
        ExtCase{"win_dot_before_drive_colon", "a.b:Tolvek", ".txt", kWin, "a.b:Tolvek.txt"},
        ExtCase{"win_multibyte_folder", "C:\\\xE8\xA1\xA8\\Tolvek.exe", ".txt", kWin,
                "C:\\\xE8\xA1\xA8\\Tolvek.txt"},
        ExtCase{"win_multibyte_extension", "C:\\Tools\\a.\xE8\xA1\xA8", ".txt", kWin,
                "C:\\Tools\\a.txt"},
        ExtCase{"win_separator_after_multibyte_folder", "C:\\v1.2\\\xE3\x81\x82\\Tolvek", ".txt",
                kWin, "C:\\v1.2\\\xE3\x81\x82\\Tolvek.txt"}),
    test_support::RowName());

struct BesideCase : test_support::NamedCase<BesideCase> {
    std::string_view executable;
    PathStyle style;
    std::string_view roster;
    std::string_view settings;
    std::string_view templ;
};

class DataFilePathsTest : public ::testing::TestWithParam<BesideCase> {};

TEST_P(DataFilePathsTest, ThreeFilesNamedAfterTheExecutable) {
    const BesideCase& c = GetParam();
    const DataFilePaths paths = DataFilePaths::Beside(c.executable, c.style);
    EXPECT_EQ(paths.roster, c.roster);
    EXPECT_EQ(paths.settings, c.settings);
    EXPECT_EQ(paths.templ, c.templ);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataFilePathsTest,
    ::testing::Values(
        BesideCase{"posix_installed", "/opt/x/tolvek", kPosix, "/opt/x/tolvek.txt",
                   "/opt/x/tolvek.ini", "/opt/x/tolvekf.txt"},
        BesideCase{"posix_dot_in_folder", "/home/u/v1.3/tolvek", kPosix, "/home/u/v1.3/tolvek.txt",
                   "/home/u/v1.3/tolvek.ini", "/home/u/v1.3/tolvekf.txt"},
        BesideCase{"windows_exe", "C:\\Tools\\Tolvek.exe", kWin, "C:\\Tools\\Tolvek.txt",
                   "C:\\Tools\\Tolvek.ini", "C:\\Tools\\Tolvekf.txt"},
        BesideCase{"windows_renamed", "D:\\Calc.v2\\Other.exe", kWin, "D:\\Calc.v2\\Other.txt",
                   "D:\\Calc.v2\\Other.ini", "D:\\Calc.v2\\Otherf.txt"},
        // D:\表\計算.exe
        BesideCase{"windows_multibyte_path", "D:\\\xE8\xA1\xA8\\\xE8\xA8\x88\xE7\xAE\x97.exe", kWin,
                   "D:\\\xE8\xA1\xA8\\\xE8\xA8\x88\xE7\xAE\x97.txt",
                   "D:\\\xE8\xA1\xA8\\\xE8\xA8\x88\xE7\xAE\x97.ini",
                   "D:\\\xE8\xA1\xA8\\\xE8\xA8\x88\xE7\xAE\x97"
                   "f.txt"}),
    test_support::RowName());

// Where the data files live: beside a portable copy, in the user's data folder for an installed
// one. The folder is decided from the facts alone, so Windows rows run everywhere.
struct FolderCase : test_support::NamedCase<FolderCase> {
    std::string_view executable;
    PathStyle style;
    DataFolderFacts facts;
    std::string_view folder;
    std::string_view roster;
    std::string_view settings;
    std::string_view templ;
};

class DataFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(DataFolderTest, PortableBesideTheExecutableOtherwiseInTheUsersDataFolder) {
    const FolderCase& c = GetParam();
    const DataFilePaths paths = DataFilePaths::For(c.executable, c.facts, c.style);
    EXPECT_EQ(paths.folder, c.folder);
    EXPECT_EQ(paths.roster, c.roster);
    EXPECT_EQ(paths.settings, c.settings);
    EXPECT_EQ(paths.templ, c.templ);
}

DataFolderFacts Facts(bool holdsFile, bool writable, std::optional<std::string> xdg,
                      std::optional<std::string> home, std::optional<std::string> appData = {},
                      bool inPrograms = false) {
    DataFolderFacts facts;
    facts.folderHoldsDataFile = holdsFile;
    facts.folderWritable = writable;
    facts.folderInPrograms = inPrograms;
    facts.xdgDataHome = std::move(xdg);
    facts.home = std::move(home);
    facts.appData = std::move(appData);
    return facts;
}

constexpr std::nullopt_t kUnset = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolderTest,
    ::testing::Values(
        FolderCase{"portable_folder_writable", "/home/u/calc/tolvek", kPosix,
                   Facts(false, true, "/home/u/.data", "/home/u"), "/home/u/calc",
                   "/home/u/calc/tolvek.txt", "/home/u/calc/tolvek.ini",
                   "/home/u/calc/tolvekf.txt"},
        FolderCase{"holding_a_data_file_but_read_only", "/opt/calc/tolvek", kPosix,
                   Facts(true, false, kUnset, "/home/u"), "/opt/calc", "/opt/calc/tolvek.txt",
                   "/opt/calc/tolvek.ini", "/opt/calc/tolvekf.txt"},
        FolderCase{"installed_never_run_xdg_data_home_set", "/usr/bin/tolvek", kPosix,
                   Facts(false, false, "/home/u/.data", "/home/u"), "/home/u/.data/tolvek",
                   "/home/u/.data/tolvek/tolvek.txt", "/home/u/.data/tolvek/tolvek.ini",
                   "/home/u/.data/tolvek/tolvekf.txt"},
        FolderCase{"xdg_data_home_with_trailing_slash", "/usr/bin/tolvek", kPosix,
                   Facts(false, false, "/srv/d/", "/home/u"), "/srv/d/tolvek",
                   "/srv/d/tolvek/tolvek.txt", "/srv/d/tolvek/tolvek.ini",
                   "/srv/d/tolvek/tolvekf.txt"},
        FolderCase{"xdg_data_home_unset", "/usr/bin/tolvek", kPosix,
                   Facts(false, false, kUnset, "/home/u"), "/home/u/.local/share/tolvek",
                   "/home/u/.local/share/tolvek/tolvek.txt",
                   "/home/u/.local/share/tolvek/tolvek.ini",
                   "/home/u/.local/share/tolvek/tolvekf.txt"},
        FolderCase{"relative_xdg_data_home_ignored", "/usr/bin/tolvek", kPosix,
                   Facts(false, false, "data", "/home/u"), "/home/u/.local/share/tolvek",
                   "/home/u/.local/share/tolvek/tolvek.txt",
                   "/home/u/.local/share/tolvek/tolvek.ini",
                   "/home/u/.local/share/tolvek/tolvekf.txt"},
        FolderCase{"empty_xdg_data_home_ignored", "/usr/bin/tolvek", kPosix,
                   Facts(false, false, "", "/home/u"), "/home/u/.local/share/tolvek",
                   "/home/u/.local/share/tolvek/tolvek.txt",
                   "/home/u/.local/share/tolvek/tolvek.ini",
                   "/home/u/.local/share/tolvek/tolvekf.txt"},
        FolderCase{"renamed_executable_keeps_its_names", "/usr/local/bin/calc.bin", kPosix,
                   Facts(false, false, kUnset, "/root"), "/root/.local/share/tolvek",
                   "/root/.local/share/tolvek/calc.txt", "/root/.local/share/tolvek/calc.ini",
                   "/root/.local/share/tolvek/calcf.txt"},
        FolderCase{"no_home_at_all_stays_beside", "/usr/bin/tolvek", kPosix,
                   Facts(false, false, kUnset, kUnset), "/usr/bin", "/usr/bin/tolvek.txt",
                   "/usr/bin/tolvek.ini", "/usr/bin/tolvekf.txt"},
        FolderCase{"relative_home_and_xdg_stay_beside", "/usr/bin/tolvek", kPosix,
                   Facts(false, false, "d", "h"), "/usr/bin", "/usr/bin/tolvek.txt",
                   "/usr/bin/tolvek.ini", "/usr/bin/tolvekf.txt"},
        FolderCase{"posix_ignores_appdata", "/usr/bin/tolvek", kPosix,
                   Facts(false, false, kUnset, "/home/u", "/home/u/AppData"),
                   "/home/u/.local/share/tolvek", "/home/u/.local/share/tolvek/tolvek.txt",
                   "/home/u/.local/share/tolvek/tolvek.ini",
                   "/home/u/.local/share/tolvek/tolvekf.txt"},
        FolderCase{"windows_portable_zip", "D:\\Tolvek\\Tolvek.exe", kWin,
                   Facts(false, true, kUnset, kUnset, "C:\\Users\\u\\AppData\\Roaming"),
                   "D:\\Tolvek", "D:\\Tolvek\\Tolvek.txt", "D:\\Tolvek\\Tolvek.ini",
                   "D:\\Tolvek\\Tolvekf.txt"},
        FolderCase{
            "windows_program_files_with_a_data_file", "C:\\Program Files\\Tolvek\\Tolvek.exe", kWin,
            Facts(true, false, kUnset, kUnset, "C:\\Users\\u\\AppData\\Roaming"),
            "C:\\Program Files\\Tolvek", "C:\\Program Files\\Tolvek\\Tolvek.txt",
            "C:\\Program Files\\Tolvek\\Tolvek.ini", "C:\\Program Files\\Tolvek\\Tolvekf.txt"},
        FolderCase{"windows_installed_appdata", "C:\\Program Files\\Tolvek\\Tolvek.exe", kWin,
                   Facts(false, false, "/x", "C:\\Users\\u", "C:\\Users\\u\\AppData\\Roaming"),
                   "C:\\Users\\u\\AppData\\Roaming\\Tolvek",
                   "C:\\Users\\u\\AppData\\Roaming\\Tolvek\\Tolvek.txt",
                   "C:\\Users\\u\\AppData\\Roaming\\Tolvek\\Tolvek.ini",
                   "C:\\Users\\u\\AppData\\Roaming\\Tolvek\\Tolvekf.txt"},
        // An administrator, or Wine, may write into Program Files: a copy there is installed.
        FolderCase{"windows_program_files_writable_is_installed",
                   "C:\\Program Files\\Tolvek\\Tolvek.exe", kWin,
                   Facts(false, true, kUnset, kUnset, "C:\\Users\\u\\AppData\\Roaming", true),
                   "C:\\Users\\u\\AppData\\Roaming\\Tolvek",
                   "C:\\Users\\u\\AppData\\Roaming\\Tolvek\\Tolvek.txt",
                   "C:\\Users\\u\\AppData\\Roaming\\Tolvek\\Tolvek.ini",
                   "C:\\Users\\u\\AppData\\Roaming\\Tolvek\\Tolvekf.txt"},
        FolderCase{"windows_program_files_holding_a_data_file_stays_portable",
                   "C:\\Program Files\\Tolvek\\Tolvek.exe", kWin,
                   Facts(true, true, kUnset, kUnset, "C:\\Users\\u\\AppData\\Roaming", true),
                   "C:\\Program Files\\Tolvek", "C:\\Program Files\\Tolvek\\Tolvek.txt",
                   "C:\\Program Files\\Tolvek\\Tolvek.ini",
                   "C:\\Program Files\\Tolvek\\Tolvekf.txt"},
        FolderCase{"windows_appdata_with_trailing_backslash", "C:\\Program Files\\Tolvek\\T.exe",
                   kWin, Facts(false, false, kUnset, kUnset, "E:\\"), "E:\\Tolvek",
                   "E:\\Tolvek\\T.txt", "E:\\Tolvek\\T.ini", "E:\\Tolvek\\Tf.txt"},
        FolderCase{"windows_without_appdata_stays_beside", "C:\\Program Files\\Tolvek\\Tolvek.exe",
                   kWin, Facts(false, false, "/x", "C:\\Users\\u", kUnset),
                   "C:\\Program Files\\Tolvek", "C:\\Program Files\\Tolvek\\Tolvek.txt",
                   "C:\\Program Files\\Tolvek\\Tolvek.ini",
                   "C:\\Program Files\\Tolvek\\Tolvekf.txt"}),
    test_support::RowName());

}  // namespace
}  // namespace tolvek
