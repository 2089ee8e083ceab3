/*
 * Checks TIniFile and IniSnapshot against real files. Reading tests open fixtures in place and
 * expect the caller's default wherever a key cannot be found or the file cannot be read. Writing
 * tests work in a temporary folder, on a copy of a fixture or a file made there, and compare the
 * whole file byte by byte, because a write may change only the key it is given. The last tests put
 * a folder in the file's place or leave out its parent folder, and expect a FileError of kind
 * IniWrite with the disk left as it was.
 */
#include "store/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "common/file_error.h"
#include "support/cases.h"
#include "support/file_hooks.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace tolvek {
namespace {

const fs::path kData = fs::path(TOLVEK_TEST_DATA) / "store";

using test_support::Bytes;

// ASSERT_TRUE returns from the function it stands in, so this helper has to be void, and a failed
// write ends only Put: the calling test is marked as failed but runs on.
void Put(const fs::path& path, const std::string& bytes) {
    ASSERT_TRUE(test_support::WriteBytes(path, bytes)) << path;
}

// "0123456789" repeated, cut to `size`: the long value in read.ini.
std::string Digits(std::size_t size) {
    // Grows in steps of ten and is then cut: for 2047 the loop stops at 2050 characters and substr
    // drops the last three.
    std::string text;
    while (text.size() < size) {
        text += "0123456789";
    }
    return text.substr(0, size);
}

// A fresh folder per test, removed afterwards.
class IniFileTest : public ::testing::Test {
protected:
    // A copy of a fixture, so that writes never touch the source tree.
    std::string CopyOf(const std::string& fixture) {
        const fs::path target = dir_ / fixture;
        fs::copy_file(kData / fixture, target, fs::copy_options::overwrite_existing);
        return target.string();
    }

    // Has to stay declared before dir_, since members are initialised in the order of declaration
    // and dir_ takes its path from this one.
    test_support::TempDir temp_;
    const fs::path dir_ = temp_.Path();
};

// ---- Reading ---------------------------------------------------------------------------------

struct ReadCase : test_support::NamedCase<ReadCase> {
    std::string section;
    std::string key;
    std::string expected;  // "<default>" when the default must come back
};

// The same lines with CR LF, LF (no line end after the last line) and lone CR line ends.
const char* const kReadFiles[] = {"read.ini", "read_lf.ini", "read_cr.ini"};

class IniReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, ReadsStringFromEveryLineEndStyle) {
    const ReadCase& c = GetParam();
    // A row passes only if all three line end styles give the same value; the trace names the file
    // that did not.
    for (const char* file : kReadFiles) {
        SCOPED_TRACE(file);
        const TIniFile ini((kData / file).string());
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected);
    }
}

// Double-byte names followed by "A" or "a" are split into two literals because both letters are
// hex digits and would otherwise be read as part of the \x escape. "Empty" expects an empty string
// and not "<default>", which shows that a key without a value still counts as present.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadTest,
    ::testing::Values(ReadCase{"Present", "Main", "Left", "100"},
                      ReadCase{"NamesIgnoreAsciiCase", "MAIN", "lEfT", "100"},
                      ReadCase{"SpacesAroundKeyAndValue", "Main", "Top", "-20"},
                      ReadCase{"TabsAroundValue", "Main", "Width", "0x1E0"},
                      ReadCase{"MissingKey", "Main", "Right", "<default>"},
                      ReadCase{"MissingSection", "Nowhere", "Left", "<default>"},
                      ReadCase{"CommentIsNoKey", "Main", "Commented", "<default>"},
                      ReadCase{"FirstDuplicateKeyWins", "Main", "DUP", "first"},
                      ReadCase{"EmptyValueIsNotTheDefault", "Main", "Empty", ""},
                      ReadCase{"ValueKeepsLaterEquals", "Main", "Equals", "a=b"},
                      ReadCase{"LineWithoutEqualsIsNoKey", "Main", "A line without an equals sign",
                               "<default>"},
                      ReadCase{"BlanksAroundSectionName", "Other", "Key", "other"},
                      ReadCase{"FirstDuplicateSectionWins", "Main", "Extra", "<default>"},
                      ReadCase{"KeyBeforeAnySectionBelongsToNone", "", "Orphan", "<default>"},
                      // ア
                      ReadCase{"DoubleByteName",
                               "\x83"
                               "A",
                               "Name", "a"},
                      // ヂ: its second byte is "a", which must not match the "A" of ア.
                      ReadCase{"SecondByteIsNotCaseFolded",
                               "\x83"
                               "a",
                               "Name", "<default>"},
                      // ゾーン: the second byte of ゾ is "]", which must not close the name.
                      ReadCase{"SecondByteBracketInName", "\x83]\x81[\x83\x93", "Name", "zone"},
                      ReadCase{"LongValueCutTo2047Bytes", "Long", "Value", Digits(2047)}),
    test_support::RowName());

struct IntegerCase : test_support::NamedCase<IntegerCase> {
    std::string key;
    std::int32_t expected;
};

class IniReadIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IniReadIntegerTest, ReadsInteger) {
    const TIniFile ini((kData / "read.ini").string());
    // The default 7 is no number that a row expects to be read from the file, so a result of 7 can
    // only mean that the default was used. 0x1E0 is read as hexadecimal: 256 + 224 = 480.
    EXPECT_EQ(ini.ReadInteger("Main", GetParam().key, 7), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, IniReadIntegerTest,
                         ::testing::Values(IntegerCase{"Decimal", "Left", 100},
                                           IntegerCase{"NegativeWithBlanksAround", "Top", -20},
                                           IntegerCase{"HexWith0x", "Width", 480},
                                           IntegerCase{"LettersGiveDefault", "Height", 7},
                                           IntegerCase{"EmptyGivesDefault", "Empty", 7},
                                           IntegerCase{"MissingKeyGivesDefault", "Right", 7}),
                         test_support::RowName());

TEST_F(IniFileTest, FileThatCannotBeReadGivesDefaults) {
    const TIniFile missing((dir_ / "missing.ini").string());
    EXPECT_FALSE(missing.FileExists());
    EXPECT_EQ(missing.ReadString("Main", "Left", "d"), "d");
    EXPECT_EQ(missing.ReadInteger("Main", "Left", -99), -99);

    // A folder with the ini file's name does exist on disk, but it must count as no file and give
    // defaults just as the missing path does.
    fs::create_directory(dir_ / "folder.ini");
    const TIniFile folder((dir_ / "folder.ini").string());
    EXPECT_FALSE(folder.FileExists());
    EXPECT_EQ(folder.ReadInteger("Main", "Left", -99), -99);
}

TEST_F(IniFileTest, SnapshotKeepsWhatItReadWhenTheFileChanges) {
    const std::string path = CopyOf("read.ini");
    const TIniFile file(path);
    const IniSnapshot snapshot = file.Snapshot();
    // Changes the file after the snapshot was taken. The snapshot must go on answering from what
    // it read, Left as 100, while the TIniFile sees the new 1.
    Put(path, "[Main]\r\nLeft=1\r\n");

    EXPECT_TRUE(snapshot.FileExisted());
    EXPECT_EQ(snapshot.ReadInteger("Main", "Left", 7), 100);
    EXPECT_EQ(snapshot.ReadInteger("Main", "Width", 7), 480);
    EXPECT_EQ(snapshot.ReadString("Main", "Right", "d"), "d");
    EXPECT_EQ(file.ReadInteger("Main", "Left", 7), 1) << "the file itself is read afresh";
}

TEST_F(IniFileTest, SnapshotTellsAnUnreadableFileFromAMissingOne) {
    const std::string path = CopyOf("read.ini");
    // Picks out reads of this one path, so the file exists but its content cannot be had. The
    // lambda holds path by reference, so path must outlive the hook. The hook stays in place to
    // the end of the test, but the missing file below has another path and is not matched.
    const test_support::ScopedFileHook unreadable(
        [&path](FileOperation operation, const std::string& p) {
            return operation == FileOperation::Read && p == path;
        });
    const IniSnapshot snapshot = TIniFile(path).Snapshot();
    EXPECT_TRUE(snapshot.FileExisted());
    // The same fixture gives 100 when it can be read, so 7 shows that the default was used.
    EXPECT_EQ(snapshot.ReadInteger("Main", "Left", 7), 7);

    const IniSnapshot missing = TIniFile((dir_ / "missing.ini").string()).Snapshot();
    EXPECT_FALSE(missing.FileExisted());
    EXPECT_EQ(missing.ReadString("Main", "Left", "d"), "d");
}

TEST_F(IniFileTest, BinaryGarbageIsSkippedNotFatal) {
    const TIniFile ini((kData / "garbage.ini").string());
    EXPECT_EQ(ini.ReadInteger("Main", "Left", 0), 7);
    // A NUL byte is an ordinary byte: it neither ends the file nor matches anything else.
    EXPECT_EQ(ini.ReadString(std::string("Bin\0ary", 7), "Top", "d"), std::string("3\0", 2));
    // Would find the section if names were compared as C strings, since "Bin\0ary" cut at its NUL
    // is "Bin".
    EXPECT_EQ(ini.ReadString("Bin", "Top", "d"), "d");
}

// ---- Writing ---------------------------------------------------------------------------------

struct WriteCase : test_support::NamedCase<WriteCase> {
    const char* input;
    const char* section;
    const char* key;
    const char* value;
    const char* expected;
};

// IniFileTest already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class IniWriteTest : public IniFileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(IniWriteTest, KeepsEveryOtherByte) {
    const WriteCase& c = GetParam();
    const std::string path = CopyOf(c.input);
    TIniFile ini(path);
    ini.WriteString(c.section, c.key, c.value);
    // The whole file is compared, so a changed line end, a moved line or a lost byte elsewhere
    // fails too. The read after it shows that the written value is also the one found, which
    // matters when a key occurs twice.
    EXPECT_EQ(Bytes(path), Bytes(kData / c.expected));
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, IniWriteTest,
                         ::testing::Values(WriteCase{"ReplacesFirstMatchInPlace", "write.ini",
                                                     "main", "LEFT", "5", "write_replace.ini"},
                                           WriteCase{"AppendsAfterLastKeyOfSection", "write.ini",
                                                     "Main", "Width", "480", "write_append.ini"},
                                           WriteCase{"AppendsBelowHeaderOfSectionWithoutKeys",
                                                     "write.ini", "Empty", "k", "v",
                                                     "write_append_empty_section.ini"},
                                           WriteCase{"AddsSectionAtEndOfFile", "write.ini", "New",
                                                     "Key", "v", "write_new_section.ini"},
                                           WriteCase{"KeepsLfLineEnds", "write_lf.ini", "Main",
                                                     "Width", "480", "write_lf_append.ini"},
                                           WriteCase{"KeepsBinaryGarbage", "garbage.ini", "Main",
                                                     "Width", "480", "garbage_append.ini"},
                                           WriteCase{"FillsEmptyFile", "empty.ini", "Main", "Left",
                                                     "1", "empty_new_key.ini"}),
                         test_support::RowName());

TEST_F(IniFileTest, CreatesMissingFile) {
    const fs::path path = dir_ / "new.ini";
    TIniFile ini(path.string());
    // The first write has to create both the file and its section; the second has to find [Main]
    // again and add its key below Left without a second header.
    ini.WriteInteger("Main", "Left", -99);
    ini.WriteString("Main", "Note", "x");
    EXPECT_EQ(Bytes(path), "[Main]\r\nLeft=-99\r\nNote=x\r\n");
}

TEST_F(IniFileTest, MegabyteLinesSurviveReadAndWrite) {
    // Three MiB, used once as a line without an equals sign, which must be passed over to reach
    // Left, and once as a value.
    const std::string huge(3 << 20, 'a');
    const std::string before = "[Main]\r\n" + huge + "\r\nLeft=1\r\nBig=" + huge + "\r\n";
    const fs::path path = dir_ / "huge.ini";
    Put(path, before);
    TIniFile ini(path.string());

    EXPECT_EQ(ini.ReadInteger("Main", "Left", 0), 1);
    EXPECT_EQ(ini.ReadString("Main", "Big", ""), huge.substr(0, 2047));

    // ReadString hands out only the first 2047 bytes of Big, but a write must carry the value over
    // in full. Left changes in place between the two huge lines, and the new key Top goes after
    // Big, the last key of the section.
    ini.WriteInteger("Main", "Left", 2);
    ini.WriteInteger("Main", "Top", 3);
    EXPECT_EQ(Bytes(path), "[Main]\r\n" + huge + "\r\nLeft=2\r\nBig=" + huge + "\r\nTop=3\r\n");
}

// Used in place of EXPECT_THROW because the exception's kind, path and message are checked as
// well. ADD_FAILURE covers a write that returns normally; its failure is not a FileError, so the
// handler below does not see it. The path must be the one the TIniFile was made with.
void ExpectIniWriteError(TIniFile& ini) {
    try {
        ini.WriteInteger("Main", "Left", 1);
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileError::Kind::IniWrite);
        EXPECT_EQ(e.path(), ini.Path());
        EXPECT_STREQ(e.what(),
                     FileError::MessageFor(FileError::Kind::IniWrite, ini.Path()).c_str());
    }
}

TEST_F(IniFileTest, FolderInTheWayRaisesIniWriteAndIsLeftAlone) {
    const fs::path folder = dir_ / "Tolvek.ini";
    fs::create_directory(folder);
    Put(folder / "inside.txt", "keep");
    TIniFile ini(folder.string());

    ExpectIniWriteError(ini);

    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(Bytes(folder / "inside.txt"), "keep");
    // Counts only the direct entries of dir_, so the one expected is the folder itself and
    // inside.txt is not among them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
        << "no temporary file may be left behind";
}

TEST_F(IniFileTest, MissingFolderRaisesIniWrite) {
    TIniFile ini((dir_ / "no such folder" / "Tolvek.ini").string());
    ExpectIniWriteError(ini);
    // The write must fail without creating the parent folder on the way.
    EXPECT_FALSE(fs::exists(dir_ / "no such folder"));
}

}  // namespace
}  // namespace tolvek
