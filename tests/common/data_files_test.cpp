#include "common/data_files.h"
#include "support/cases.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tolvek
