/*
 * Checks how TStringList turns bytes into lines and back, in memory through SetText and Text and
 * on disk through LoadFromFile and SaveToFile. Reading takes CR LF, lone LF and lone CR as line
 * ends and stops at a NUL byte, while writing ends each line with CR LF. Table rows drive the
 * in-memory tests; the file tests read fixtures under kData and write only into a TempDir.
 */
#include "common/string_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_error.h"
#include "support/cases.h"
#include "support/files.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

struct SetTextCase : test_support::NamedCase<SetTextCase> {
    std::string_view text;
    Lines lines;
};

class SetTextTest : public ::testing::TestWithParam<SetTextCase> {};

TEST_P(SetTextTest, SplitsAtEveryKindOfLineEnd) {
    const SetTextCase& c = GetParam();
    TStringList list;
    // SetText has to replace this line; if it appended, the line would show up in front of the
    // expected ones.
    list.Add("left over");
    list.SetText(c.text);
    EXPECT_EQ(list.Lines(), c.lines);
}

// CR LF is one end, but only in that order: a LF CR b ends a line twice and so has an empty line
// in the middle, and in a CR CR LF b the first CR stands alone before the pair. A line end that
// closes the text opens no further line, so "a" with three CR LF after it gives three lines, not
// four.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetTextTest,
    ::testing::Values(
        SetTextCase{"empty", "", {}}, SetTextCase{"no_line_end", "a", {"a"}},
        SetTextCase{"crlf", "a\r\nb\r\n", {"a", "b"}}, SetTextCase{"lone_lf", "a\nb\n", {"a", "b"}},
        SetTextCase{"lone_cr", "a\rb\r", {"a", "b"}},
        SetTextCase{"last_line_unended", "a\r\nb", {"a", "b"}},
        SetTextCase{"lf_cr_is_two_ends", "a\n\rb", {"a", "", "b"}},
        SetTextCase{"cr_cr_lf", "a\r\r\nb", {"a", "", "b"}},
        SetTextCase{"only_line_end", "\r\n", {""}},
        SetTextCase{"empty_lines_inside", "a\r\n\r\n\r\nb\r\n", {"a", "", "", "b"}},
        SetTextCase{"empty_lines_at_end", "a\r\n\r\n\r\n", {"a", "", ""}},
        SetTextCase{"empty_line_first", "\nb", {"", "b"}},
        SetTextCase{"nul_ends_text", std::string_view("a\r\nb\0c\r\nd", 9), {"a", "b"}},
        SetTextCase{"nul_first", std::string_view("\0a", 2), {}},
        SetTextCase{"blanks_kept", " a \t\r\n", {" a \t"}},
        // ゼ then a line end: 0x5B and 0x0D are not taken as anything but bytes.
        SetTextCase{"double_byte_bytes_kept", "\x83[\r\n\x95\\", {"\x83[", "\x95\\"}}),
    test_support::RowName());

struct TextCase : test_support::NamedCase<TextCase> {
    Lines lines;
    std::string_view text;
};

class TextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextTest, EveryLineEndedByCrLf) {
    const TextCase& c = GetParam();
    TStringList list;
    for (const std::string& line : c.lines) {
        list.Add(line);
    }
    EXPECT_EQ(list.Text(), c.text);
    // Reading the text back gives the same list.
    TStringList again;
    // An empty list and a list of one empty line stay apart here: the first writes nothing, the
    // second writes one CR LF, which reads back as one empty line.
    again.SetText(list.Text());
    EXPECT_EQ(again.Lines(), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextTest,
    ::testing::Values(TextCase{"empty_list", {}, ""}, TextCase{"one_empty_line", {""}, "\r\n"},
                      TextCase{"one_line", {"a"}, "a\r\n"},
                      TextCase{"empty_line_inside", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
                      TextCase{"empty_line_last", {"a", ""}, "a\r\n\r\n"}),
    test_support::RowName());

const std::string kData = TOLVEK_TEST_DATA;

TEST(StringListFileTest, LoadsFixtureWithMixedLineEnds) {
    TStringList list;
    list.LoadFromFile(kData + "/common/mixed_line_ends.txt");
    const Lines expected{"CRLF", "LF", "CR", "LF CR", "", "after LF CR", "", "\x83[name]", "last"};
    EXPECT_EQ(list.Lines(), expected);
}

TEST(StringListFileTest, LoadStopsAtNulByte) {
    TStringList list;
    list.LoadFromFile(kData + "/common/nul_inside.txt");
    EXPECT_EQ(list.Lines(), (Lines{"before", "half"}));
}

TEST(StringListFileTest, SaveWritesCrLfAndLoadReadsItBack) {
    TempDir dir;
    TStringList list;
    list.LoadFromFile(kData + "/common/mixed_line_ends.txt");
    const std::string path = dir.File("out.txt");
    list.SaveToFile(path);
    EXPECT_EQ(ReadBytes(path),
              "CRLF\r\nLF\r\nCR\r\nLF CR\r\n\r\nafter LF CR\r\n\r\n\x83[name]\r\nlast\r\n");
    TStringList again;
    again.LoadFromFile(path);
    EXPECT_EQ(again.Lines(), list.Lines());
}

TEST(StringListFileTest, SaveTruncatesLongerFile) {
    TempDir dir;
    const std::string path = dir.File("out.txt");
    // Longer than the three bytes saved below, so a tail left from the old content would show in
    // the comparison.
    WriteBytes(path, "a much longer previous content\r\nsecond line\r\n");
    TStringList list;
    list.Add("x");
    list.SaveToFile(path);
    EXPECT_EQ(ReadBytes(path), "x\r\n");
}

TEST(StringListFileTest, EmptyListSavesEmptyFileAndEmptyFileLoadsEmptyList) {
    TempDir dir;
    const std::string path = dir.File("empty.txt");
    WriteBytes(path, "old\r\n");
    TStringList list;
    list.SaveToFile(path);
    ASSERT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(fs::file_size(path), 0u);

    TStringList loaded;
    // Loading an empty file has to clear this line, not leave the list as it was.
    loaded.Add("stale");
    loaded.LoadFromFile(path);
    EXPECT_TRUE(loaded.Empty());
}

TEST(StringListFileTest, FailedLoadLeavesListUnchanged) {
    TempDir dir;
    TStringList list;
    list.Add("kept");
    // Nothing creates this path, so the load throws; the old lines may only be given up once the
    // read has succeeded.
    EXPECT_THROW(list.LoadFromFile(dir.File("missing.txt")), FileError);
    EXPECT_EQ(list.Lines(), (Lines{"kept"}));
}

TEST(StringListFileTest, SaveKeepsWhatFollowsANulByte) {
    TempDir dir;
    const std::string path = dir.File("template.txt");
    const std::string bytes("a\nb\0c\r\n\0d", 9);
    WriteBytes(path, bytes);
    TStringList list;
    list.LoadFromFile(path);
    EXPECT_TRUE(list.HasUnreadRest());
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"a", "b"}));
    list.SaveToFile(path);
    // Only the part before the first NUL goes through the list: a and b each gain CR LF, which
    // makes six bytes, and the six bytes from that NUL on follow unchanged, twelve in all. Without
    // the kept rest, saving would cut the file at the NUL.
    EXPECT_EQ(ReadBytes(path), std::string("a\r\nb\r\n\0c\r\n\0d", 12));
    // Setting a text drops the rest as well; otherwise a later save would put bytes of the old
    // file behind the new text.
    list.SetText("new");
    EXPECT_FALSE(list.HasUnreadRest()) << "a text set by the program has nothing unread";
}

}  // namespace
}  // namespace tolvek
