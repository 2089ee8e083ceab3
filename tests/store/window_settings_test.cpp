/*
 * Checks how a window's position and client size pass between an ini file and WindowSettings. Most
 * tests prepare path_ in a temporary folder without using the ini code, call ReadWindowSettings or
 * WriteWindowSettings, then compare optional fields or raw bytes. A table covers the limits of
 * single values, while separate tests cover a missing file, a read disturbed through the file
 * hook, and writes beside other content or onto a path that cannot be written.
 */
#include "store/window_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "common/file_error.h"
#include "common/file_io.h"
#include "support/cases.h"
#include "support/file_hooks.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace tolvek {
namespace {

const fs::path kData = fs::path(TOLVEK_TEST_DATA) / "store";

using test_support::Bytes;

class WindowSettingsTest : public ::testing::Test {
protected:
    // A failed ASSERT_TRUE returns from this helper only; the calling test carries on.
    void Put(const std::string& bytes) { ASSERT_TRUE(test_support::WriteBytes(path_, bytes)); }

    test_support::TempDir temp_;
    // Built from temp_, so it must be declared after it. File() only joins the names: nothing
    // exists at this path until a test creates it.
    const std::string path_ = temp_.File("Tolvek.ini");
};

constexpr std::nullopt_t none = std::nullopt;

struct ReadCase : test_support::NamedCase<ReadCase> {
    std::string file;
    WindowSettings expected;
};

class ReadWindowSettingsTest : public WindowSettingsTest,
                               public ::testing::WithParamInterface<ReadCase> {};

// Fields are compared one by one so that a failure names the field that differs.
TEST_P(ReadWindowSettingsTest, AppliesOnlyUsableValues) {
    Put(GetParam().file);
    const WindowSettings got = ReadWindowSettings(TIniFile(path_));
    const WindowSettings& want = GetParam().expected;
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.clientWidth, want.clientWidth);
    EXPECT_EQ(got.clientHeight, want.clientHeight);
}

// Each key is judged alone: Width=479 is dropped while Height=320 beside it is kept. The smallest
// sizes accepted are 480 and 320, and -99 means no position although -98 is one. Hexadecimal takes
// either prefix: 0x1E0 is 480, $140 is 320 and 0X10 is 16.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadWindowSettingsTest,
    ::testing::Values(
        ReadCase{"EmptyFileAppliesNothing", "", {none, none, none, none}},
        ReadCase{"OtherSectionOnlyAppliesNothing",
                 "[Other]\r\nLeft=5\r\nTop=5\r\nWidth=800\r\nHeight=600\r\n",
                 {none, none, none, none}},
        ReadCase{"AllApplied",
                 "[Main]\r\nLeft=10\r\nTop=20\r\nWidth=640\r\nHeight=400\r\n",
                 {10, 20, 640, 400}},
        ReadCase{
            "Minus99IsNoPosition", "[Main]\r\nLeft=-99\r\nTop=-99\r\n", {none, none, none, none}},
        ReadCase{"Minus98IsAPosition", "[Main]\r\nLeft=-98\r\nTop=0\r\n", {-98, 0, none, none}},
        ReadCase{"OffScreenPositionAppliedUnchanged",
                 "[Main]\r\nLeft=-5000\r\nTop=99999\r\n",
                 {-5000, 99999, none, none}},
        ReadCase{
            "Width479Ignored", "[Main]\r\nWidth=479\r\nHeight=320\r\n", {none, none, none, 320}},
        ReadCase{
            "Height319Ignored", "[Main]\r\nWidth=480\r\nHeight=319\r\n", {none, none, 480, none}},
        ReadCase{"HexValuesRead",
                 "[Main]\r\nWidth=0x1E0\r\nHeight=$140\r\nLeft=0X10\r\n",
                 {16, none, 480, 320}},
        ReadCase{"LettersIgnored",
                 "[Main]\r\nLeft=12a\r\nTop=abc\r\nWidth=800px\r\nHeight= \r\n",
                 {none, none, none, none}},
        ReadCase{"BlanksAndCaseTolerated",
                 "[ main ]\nleft = 3\n\tTOP\t=\t4\nwidth=900\n",
                 {3, 4, 900, none}}),
    test_support::RowName());

// A missing file differs from an empty one, which leaves the size unset as well.
TEST_F(WindowSettingsTest, NoFileGivesDesignClientSizeAndNoPosition) {
    const WindowSettings got = ReadWindowSettings(TIniFile(path_));
    EXPECT_EQ(got.left, none);
    EXPECT_EQ(got.top, none);
    EXPECT_EQ(got.clientWidth, kDesignClientWidth);
    EXPECT_EQ(got.clientHeight, kDesignClientHeight);
}

TEST_F(WindowSettingsTest, AllFourKeysComeFromOneStateOfTheFile) {
    Put("[Main]\r\nLeft=1\r\nTop=2\r\nWidth=500\r\nHeight=400\r\n");
    const WindowSettings older{1, 2, 500, 400};
    const WindowSettings newer{11, 12, 600, 700};
    // Another program replaces the file while the settings are being read.
    bool replaced = false;
    // The hook swaps the file in the middle of a read, so values fetched by separate reads could
    // mix, such as Left=1 with Top=12.
    const test_support::ScopedFileHook hook([this, &replaced](FileOperation operation,
                                                              const std::string& path) {
        if (operation == FileOperation::Read && path == path_ && !replaced) {
            // Set before the replacement, so that a read of path_ made by the replacement itself
            // cannot start another one.
            replaced = true;
            ReplaceFileBytes(path_, "[Main]\r\nLeft=11\r\nTop=12\r\nWidth=600\r\nHeight=700\r\n");
        }
        // False lets the operation go ahead; the hook that returns true in
        // UnreadableFileAppliesNothing makes it fail.
        return false;
    });
    const WindowSettings got = ReadWindowSettings(TIniFile(path_));
    // Without this check the test would pass on the older values even if the hook had never fired.
    ASSERT_TRUE(replaced);
    // Where a file cannot be replaced while it is read, the read fails as a whole instead.
    EXPECT_TRUE(got == older || got == newer || got == WindowSettings{})
        << "a window placed from two versions of the file: " << got.left.value_or(-1) << ", "
        << got.top.value_or(-1) << ", " << got.clientWidth.value_or(-1) << ", "
        << got.clientHeight.value_or(-1);
}

TEST_F(WindowSettingsTest, UnreadableFileAppliesNothing) {
    // Unlike a missing file, which gives the design size: the file is there, its values are not.
    Put("[Main]\r\nLeft=1\r\nTop=2\r\nWidth=500\r\nHeight=400\r\n");
    const test_support::ScopedFileHook unreadable(
        [this](FileOperation operation, const std::string& p) {
            return operation == FileOperation::Read && p == path_;
        });
    // The parentheses around the expected value keep the macro from splitting it at its commas.
    EXPECT_EQ(ReadWindowSettings(TIniFile(path_)), (WindowSettings{none, none, none, none}));
}

TEST_F(WindowSettingsTest, WritesFourKeysInOrderIntoNewFile) {
    TIniFile ini(path_);
    // The width is one below the limit for reading: writing stores 479 as given, and reading it
    // back yields none.
    WriteWindowSettings(ini, -7, 0, 479, 1080);
    EXPECT_EQ(Bytes(path_), "[Main]\r\nLeft=-7\r\nTop=0\r\nWidth=479\r\nHeight=1080\r\n");

    // What was written reads back under the same rules.
    const WindowSettings back = ReadWindowSettings(ini);
    EXPECT_EQ(back.left, -7);
    EXPECT_EQ(back.top, 0);
    EXPECT_EQ(back.clientWidth, none);
    EXPECT_EQ(back.clientHeight, 1080);
}

// Whole files are compared, so a changed line ending, key order or unrelated section fails too.
TEST_F(WindowSettingsTest, KeepsOtherSectionsAndKeys) {
    fs::copy_file(kData / "window_other.ini", path_);
    TIniFile ini(path_);
    WriteWindowSettings(ini, -5000, -8, 479, 700);
    EXPECT_EQ(Bytes(path_), Bytes(kData / "window_other_written.ini"));
}

TEST_F(WindowSettingsTest, WriteFailureRaisesIniWriteWithPath) {
    // A folder standing at the file's path makes the write fail without any hook.
    fs::create_directory(path_);
    TIniFile ini(path_);
    try {
        WriteWindowSettings(ini, 1, 2, 480, 320);
        // Reached only when nothing was thrown. An exception of another type passes the handler
        // below and GoogleTest reports it as a failure.
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileError::Kind::IniWrite);
        EXPECT_EQ(e.path(), path_);
    }
    // The failed write must leave what stood at the path in place.
    EXPECT_TRUE(fs::is_directory(path_));
}

}  // namespace
}  // namespace tolvek
