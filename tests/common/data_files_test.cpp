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

// 表 is 0x95 0x5C: its second byte is the code of "\".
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
        ExtCase{"win_double_byte_folder", "C:\\\x95\\\\Tolvek.exe", ".txt", kWin,
                "C:\\\x95\\\\Tolvek.txt"},
        // The extension 表 ends in 0x5C, which must not be taken for a folder separator.
        ExtCase{"win_trail_backslash_in_extension", "C:\\Tools\\a.\x95\\", ".txt", kWin,
                "C:\\Tools\\a.txt"},
        ExtCase{"win_trail_backslash_after_dot_folder", "C:\\v1.2\\\x95\\", ".txt", kWin,
                "C:\\v1.2\\\x95\\.txt"}),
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
        BesideCase{"windows_double_byte_path", "D:\\\x95\\\\\x8Cv\x8EZ.exe", kWin,
                   "D:\\\x95\\\\\x8Cv\x8EZ.txt", "D:\\\x95\\\\\x8Cv\x8EZ.ini",
                   "D:\\\x95\\\\\x8Cv\x8EZf.txt"}),
    test_support::RowName());

}  // namespace
}  // namespace tolvek
