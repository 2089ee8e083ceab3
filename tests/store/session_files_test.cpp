// What a session reads of its data files at start-up and writes back at close: nothing that
// could not be read is overwritten, a roster changed on disk is merged, a template changed on
// disk is left alone, the program itself is never written, and a failed write stays pending.

#include "store/session_files.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/roster_journal.h"
#include "support/cases.h"
#include "support/file_hooks.h"
#include "support/files.h"

namespace tolvek {
namespace {

using test_support::ReadBytes;
using test_support::ScopedFileHook;
using test_support::TempDir;
using test_support::WriteBytes;
namespace fs = std::filesystem;
using namespace std::string_literals;

// TheCloseWaitsOnceForTheLockAndEveryFileFailsWithTheSameError compares this array with Pending()
// element by element, so the order here must stay the order in which Pending() lists the files.
constexpr DataFile kEveryFile[] = {DataFile::Roster, DataFile::Settings, DataFile::Template};
// It ends in \r\n because a list writes every line with that ending. Without it, the comparisons
// of the written template with this constant would fail.
constexpr std::string_view kBuiltInTemplate = "built-in [name]\r\n";
// Left, top, width and height, in that order. Tests that check the numbers in the settings file
// pass their own placement instead.
constexpr WindowPlacement kWindow{10, 20, 500, 400};

// Each test gets a folder of its own, with the data files named after an executable called "play"
// in it. The executable is only a path: no file of that name exists, except in ProgramFileTest,
// which writes one. A test starts a session with Start() or StartWithUnreadable(), edits through
// RosterList(), saves, and compares the bytes on disk.
class SessionFilesTest : public ::testing::Test {
protected:
    std::string Executable() const { return dir_.File("play"); }
    // These names are spelled out here and not asked of PathOf(), so a change to the way
    // SessionFiles derives them makes the tests fail.
    std::string RosterPath() const { return dir_.File("play.txt"); }
    std::string SettingsPath() const { return dir_.File("play.ini"); }
    std::string TemplatePath() const { return dir_.File("playf.txt"); }

    // Start-up as the window runs it; the errors it reports are kept in `reports_`.
    SessionFiles Start() {
        // All three checks run before anything is loaded. The tests expect one report for a faulty
        // file, so Check and the load that follows must not both report it.
        SessionFiles files(Executable());
        for (const DataFile file : kEveryFile) {
            if (std::optional<FileError> error = files.Check(file)) {
                reports_.push_back(*error);
            }
        }
        Keep(files.LoadRoster());
        // The result is dropped because this call only plays its part in the start-up order. Tests
        // that need the values call ReadSettings again.
        files.ReadSettings();
        Keep(files.LoadTemplate(kBuiltInTemplate));
        return files;
    }

    // Start-up while reading `unreadable` fails, as a broken disk or a locked file makes it.
    SessionFiles StartWithUnreadable(const std::string& unreadable) {
        // The hook lives until this function returns, so only the reads of start-up fail. A later
        // save can read the file again, and that is how the unreadable roster with a new player
        // ends up merged. A test that needs the file to stay unreadable during the save must hold
        // a hook of its own.
        const ScopedFileHook hook([&](FileOperation operation, const std::string& path) {
            return operation == FileOperation::Read && path == unreadable;
        });
        return Start();
    }

    // One pass of the close: each pending file written once, in order. The failures, in order.
    static std::vector<FileError> SavePending(SessionFiles& files,
                                              const WindowPlacement& window = kWindow) {
        // This saves file by file and carries on after a failure, so one bad file does not keep
        // the later ones from being written. It drops the rest of each SaveReport; a test that
        // needs rosterMerged calls Save itself. The lock tests use the member
        // SessionFiles::SavePending instead, which handles the whole close in one call.
        std::vector<FileError> failures;
        for (const DataFile file : files.Pending()) {
            if (std::optional<FileError> error = files.Save(file, window).error) {
                failures.push_back(*error);
            }
        }
        return failures;
    }

    // Reports pile up over every start of a test and are never cleared, so a test that counts them
    // has to count before it starts a second session.
    void Keep(const LoadReport& report) {
        if (report.error) {
            reports_.push_back(*report.error);
        }
    }

    // As a fixture member this outlives the SessionFiles objects, which are locals of the test
    // bodies, so their destructors still find the folder in place.
    TempDir dir_;
    std::vector<FileError> reports_;
};

// --- The roster at close ----------------------------------------------------------------------

struct RosterCase : test_support::NamedCase<RosterCase> {
    std::optional<std::string> start;  // the file at start-up; none when there is none
    bool unreadable;                   // reading it at start-up fails
    std::vector<std::string> script;   // "+line" stores a player, "-N" removes line N
    // None leaves the file as it is. Because "" stands for removal, a change to an empty file
    // cannot be written as a case here.
    std::optional<std::string> disk;   // the file at close when it changed; "" removes it
    // Compared byte for byte. A roster that was written has \r\n after each line even if it was
    // read with \n, so a bare \n in this field means the file was not touched.
    std::string written;               // the file after the close
    bool merged;                       // the close merged the file's current lines
};

class RosterCloseTest : public SessionFilesTest,
                        public ::testing::WithParamInterface<RosterCase> {};

// The test checks both sides of a save: the bytes on disk, and the list the session holds
// afterwards, which must have taken in whatever the merge brought from the file.
TEST_P(RosterCloseTest, WritesWhatTheFileAndTheSessionHold) {
    const RosterCase& row = GetParam();
    if (row.start) {
        ASSERT_TRUE(WriteBytes(RosterPath(), *row.start));
    }
    SessionFiles files = row.unreadable ? StartWithUnreadable(RosterPath()) : Start();
    EXPECT_EQ(reports_.size(), row.unreadable ? 1u : 0u);
    // N counts from 0 in the session's list as it stands at that step, so a removal shifts the
    // numbers of later steps. Anything that does not start with '-' is stored without its first
    // character. An empty step is not allowed, since substr(1) throws on it.
    for (const std::string& step : row.script) {
        if (step[0] == '-') {
            files.RosterList()->Remove(std::stoul(step.substr(1)));
        } else {
            files.RosterList()->Append(step.substr(1));
        }
    }
    // The empty string has to be tested first: it is a value too, and the branch below would write
    // an empty file instead of removing the roster.
    if (row.disk && row.disk->empty()) {
        fs::remove(RosterPath());
    } else if (row.disk) {
        ASSERT_TRUE(WriteBytes(RosterPath(), *row.disk));
    }
    const SaveReport report = files.Save(DataFile::Roster, kWindow);
    EXPECT_FALSE(report.error);
    EXPECT_EQ(report.rosterMerged, row.merged);
    EXPECT_EQ(ReadBytes(RosterPath()), row.written);
    // In this case the roster was neither read nor written. The file still has its old line while
    // the session's list is empty, so comparing the list with row.written would fail. After a
    // merge the list has taken in the file's lines and the usual comparison holds.
    if (row.unreadable && !row.merged) {
        EXPECT_TRUE(files.RosterList()->Lines().Empty()) << "nothing was read, nothing added";
    } else {
        EXPECT_EQ(files.RosterList()->Text(), row.written) << "the session holds what was written";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RosterCloseTest,
    ::testing::Values(RosterCase{"NoFileGetsTheBuiltInPlayers",
                                 std::nullopt,
                                 false,
                                 {},
                                 std::nullopt,
                                 BuiltInRoster().Text(),
                                 false},
                      RosterCase{"UnchangedFileGetsTheNewPlayers",
                                 "A=1 1 1 1 1\n",
                                 false,
                                 {"+N=1 0 0 0 0"},
                                 std::nullopt,
                                 "A=1 1 1 1 1\r\nN=1 0 0 0 0\r\n",
                                 false},
                      RosterCase{"UnchangedFileLosesARemovedPlayer",
                                 "A=1 1 1 1 1\r\nB=2 2 2 2 2\r\n",
                                 false,
                                 {"-0"},
                                 std::nullopt,
                                 "B=2 2 2 2 2\r\n",
                                 false},
                      RosterCase{"ChangedOnDiskTheFilesLinesFirstThenTheNewPlayers",
                                 "A=1 1 1 1 1\r\n",
                                 false,
                                 {"+N=1 0 0 0 0", "+M=2 0 0 0 0"},
                                 "T=3 3 3 3 3\r\nA=1 1 1 1 1\r\n",
                                 "T=3 3 3 3 3\r\nA=1 1 1 1 1\r\nN=1 0 0 0 0\r\nM=2 0 0 0 0\r\n",
                                 true},
                      RosterCase{"ChangedOnDiskANewPlayerTheFileHoldsIsNotAddedAgain",
                                 "A=1 1 1 1 1\r\n",
                                 false,
                                 {"+N=1 0 0 0 0"},
                                 "A=1 1 1 1 1\r\nN=5 5 5 5 5\r\n",
                                 "A=1 1 1 1 1\r\nN=5 5 5 5 5\r\n",
                                 true},
                      RosterCase{"ChangedOnDiskKeepsTheSessionsRemoval",
                                 "A=1 1 1 1 1\r\nB=2 2 2 2 2\r\n",
                                 false,
                                 {"-0"},
                                 "T=3 3 3 3 3\r\nA=1 1 1 1 1\r\nB=2 2 2 2 2\r\n",
                                 "T=3 3 3 3 3\r\nB=2 2 2 2 2\r\n",
                                 true},
                      RosterCase{"ChangedOnDiskWithNothingNewIsWrittenAsItStands",
                                 "A=1 1 1 1 1\r\n",
                                 false,
                                 {},
                                 "T=3 3 3 3 3\n",
                                 "T=3 3 3 3 3\r\n",
                                 true},
                      RosterCase{"RemovedFromDiskGetsTheSessionsList",
                                 "A=1 1 1 1 1\r\n",
                                 false,
                                 {"+N=1 0 0 0 0"},
                                 "",
                                 "A=1 1 1 1 1\r\nN=1 0 0 0 0\r\n",
                                 false},
                      RosterCase{"UnreadableWithNothingStoredIsLeftAlone",
                                 "Old=1 1 1 1 1\n",
                                 true,
                                 {},
                                 std::nullopt,
                                 "Old=1 1 1 1 1\n",
                                 false},
                      RosterCase{"UnreadableGetsTheNewPlayersAfterItsOwnLines",
                                 "Old=1 1 1 1 1\n",
                                 true,
                                 {"+N=1 0 0 0 0"},
                                 std::nullopt,
                                 "Old=1 1 1 1 1\r\nN=1 0 0 0 0\r\n",
                                 true}),
    test_support::RowName());

TEST_F(SessionFilesTest, AnUnreadableRosterIsNotOverwrittenWhileItStaysUnreadable) {
    ASSERT_TRUE(WriteBytes(RosterPath(), "Old=1 1 1 1 1\r\n"));
    // Unlike StartWithUnreadable, this hook lasts for the whole test, so the close cannot read the
    // file's lines to merge with either. It has to fail, because writing only the session's list
    // would wipe out Old.
    const ScopedFileHook unreadable([this](FileOperation operation, const std::string& path) {
        return operation == FileOperation::Read && path == RosterPath();
    });
    SessionFiles files = Start();
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].path(), RosterPath());
    // A failed read leaves the list empty, whereas a missing file fills it with the built-in
    // players. Only what the user stores can therefore be merged into the file later.
    EXPECT_TRUE(files.RosterList()->Lines().Empty());
    files.RosterList()->Append("N=1 0 0 0 0");

    const std::vector<FileError> failures = SavePending(files);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path(), RosterPath());
    // The settings and the template were written in the same pass, so only the roster remains for
    // a retry.
    EXPECT_EQ(files.Pending(), std::vector<DataFile>{DataFile::Roster});
    EXPECT_EQ(ReadBytes(RosterPath()), "Old=1 1 1 1 1\r\n");
}

// --- The template at close ----------------------------------------------------------------------

struct TemplateCase : test_support::NamedCase<TemplateCase> {
    std::optional<std::string> start;  // the file at start-up; none when there is none
    bool unreadable;                   // reading it at start-up fails
    // None means unchanged. There is no way to state a removal here, unlike in RosterCase.
    std::optional<std::string> disk;   // the file at close when it changed
    std::string written;               // the file after the close
};

class TemplateCloseTest : public SessionFilesTest,
                          public ::testing::WithParamInterface<TemplateCase> {};

// The template is never merged: the save either writes the lines the session read or leaves the
// file exactly as it is.
TEST_P(TemplateCloseTest, WritesTheTemplateOnlyOverTheVersionItRead) {
    const TemplateCase& row = GetParam();
    if (row.start) {
        ASSERT_TRUE(WriteBytes(TemplatePath(), *row.start));
    }
    SessionFiles files = row.unreadable ? StartWithUnreadable(TemplatePath()) : Start();
    if (row.disk) {
        ASSERT_TRUE(WriteBytes(TemplatePath(), *row.disk));
    }
    EXPECT_FALSE(files.Save(DataFile::Template, kWindow).error);
    EXPECT_EQ(ReadBytes(TemplatePath()), row.written);
    // A template left alone counts as dealt with: the save gives no error and the file leaves the
    // pending list, so the close is not held up. The inner parentheses are needed because the
    // preprocessor would otherwise split the macro's argument at the comma inside the braces.
    EXPECT_TRUE(files.Pending() == (std::vector{DataFile::Roster, DataFile::Settings}));
}

// "a\nb" comes back as "a\r\nb\r\n", with both line ends normalised and the last one added. With a
// NUL byte only the lines before it are rewritten; "\0c\n" follows as it was, its bare \n
// included. That literal needs the s suffix, since a plain C string would stop at the NUL. A file
// that appears after a start without one counts as changed, so "mine" survives.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateCloseTest,
    ::testing::Values(
        TemplateCase{"NoFileGetsTheBuiltInTemplate", std::nullopt, false, std::nullopt,
                     std::string(kBuiltInTemplate)},
        TemplateCase{"UnchangedFileIsWrittenBack", "a\nb", false, std::nullopt, "a\r\nb\r\n"},
        TemplateCase{"ChangedOnDiskIsLeftAlone", "a\nb", false, "changed on disk\n",
                     "changed on disk\n"},
        TemplateCase{"CreatedOnDiskMeanwhileIsLeftAlone", std::nullopt, false, "mine\n", "mine\n"},
        TemplateCase{"UnreadableIsLeftAlone", "a\nb", true, std::nullopt, "a\nb"},
        TemplateCase{"WithANulByteKeepsTheUnreadRest", "a\nb\0c\n"s, false, std::nullopt,
                     "a\r\nb\r\n\0c\n"s}),
    test_support::RowName());

TEST_F(SessionFilesTest, TheEditorsTemplateIsWrittenAtOnceAndNotTakenForAChangeOnDisk) {
    SessionFiles files = Start();
    TStringList edited;
    edited.SetText("edited [name]\r\n");
    // No template file existed at start-up, so there is nothing unread that a write could lose.
    EXPECT_FALSE(files.TemplateWriteLosesUnread());
    files.ReplaceTemplate(edited);
    // Checked before any Save, so these bytes can only come from ReplaceTemplate itself.
    EXPECT_EQ(ReadBytes(TemplatePath()), "edited [name]\r\n");
    EXPECT_EQ(files.TemplateList().Text(), "edited [name]\r\n");
    EXPECT_FALSE(files.Save(DataFile::Template, kWindow).error);
    EXPECT_EQ(ReadBytes(TemplatePath()), "edited [name]\r\n");
}

// The template editor asks before writing over a file that changed since it was read; once it
// has written the file, that version is the one read.
struct ChangedOnDiskCase : test_support::NamedCase<ChangedOnDiskCase> {
    std::optional<std::string> start;  // the file at start-up; none when there is none
    std::optional<std::string> disk;   // what another program writes there since
    // Removal has a flag of its own here and is not written as an empty `disk`, as RosterCase does
    // it.
    bool removed;                      // another program removes the file since
    // The answer expected before the editor writes. After its write the answer must be false in
    // every case.
    bool changed;
};

class TemplateChangedOnDiskTest : public SessionFilesTest,
                                  public ::testing::WithParamInterface<ChangedOnDiskCase> {};

// The question is asked three times: right after the read, after the other program's change, and
// after the editor's own write. In the "Rewritten" case the answers are false, true, false.
TEST_P(TemplateChangedOnDiskTest, TellsWhetherTheEditorMustAskUntilItWritesTheFile) {
    const ChangedOnDiskCase& row = GetParam();
    if (row.start) {
        ASSERT_TRUE(WriteBytes(TemplatePath(), *row.start));
    }
    SessionFiles files = Start();
    EXPECT_FALSE(files.TemplateChangedOnDisk()) << "just read";
    if (row.disk) {
        ASSERT_TRUE(WriteBytes(TemplatePath(), *row.disk));
    }
    // fs::remove returns false when there was nothing to remove, so a case that sets `removed`
    // must also have a file at start-up.
    if (row.removed) {
        ASSERT_TRUE(fs::remove(TemplatePath()));
    }
    EXPECT_EQ(files.TemplateChangedOnDisk(), row.changed);

    TStringList edited;
    edited.SetText("edited [name]\r\n");
    files.ReplaceTemplate(edited);
    EXPECT_FALSE(files.TemplateChangedOnDisk()) << "its own write";
}

// A file removed since the read does not count as changed: writing the template again destroys
// nobody's text. A file created since does count, because the session never read it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateChangedOnDiskTest,
    ::testing::Values(ChangedOnDiskCase{"Unchanged", "a\r\n", std::nullopt, false, false},
                      ChangedOnDiskCase{"NoFile", std::nullopt, std::nullopt, false, false},
                      ChangedOnDiskCase{"Rewritten", "a\r\n", "b, saved since\r\n", false, true},
                      ChangedOnDiskCase{"CreatedSince", std::nullopt, "mine\r\n", false, true},
                      ChangedOnDiskCase{"RemovedSince", "a\r\n", std::nullopt, true, false}),
    test_support::RowName());

struct LosesUnreadCase : test_support::NamedCase<LosesUnreadCase> {
    std::string file;
    bool unreadable;
    // Whether replacing the whole file would destroy bytes that the session never took in.
    bool losesUnread;
};

class TemplateWriteLosesUnreadTest : public SessionFilesTest,
                                     public ::testing::WithParamInterface<LosesUnreadCase> {};

TEST_P(TemplateWriteLosesUnreadTest, TellsWhetherTheEditorMustAsk) {
    const LosesUnreadCase& row = GetParam();
    ASSERT_TRUE(WriteBytes(TemplatePath(), row.file));
    const SessionFiles files = row.unreadable ? StartWithUnreadable(TemplatePath()) : Start();
    EXPECT_EQ(files.TemplateWriteLosesUnread(), row.losesUnread);
}

// With a NUL byte the start-up reads only the lines before it, so what follows is unread even
// though the read succeeded without an error. The ordinary save at close carries that rest along,
// as the case WithANulByteKeepsTheUnreadRest shows, but the editor must still ask before its own
// write.
INSTANTIATE_TEST_SUITE_P(Cases, TemplateWriteLosesUnreadTest,
                         ::testing::Values(LosesUnreadCase{"ReadWhole", "a\r\n", false, false},
                                           LosesUnreadCase{"Unreadable", "a\r\n", true, true},
                                           LosesUnreadCase{"NulByte", "a\r\n\0b"s, false, true}),
                         test_support::RowName());

// --- The settings at close ----------------------------------------------------------------------

TEST_F(SessionFilesTest, SettingsOfTheLastCloseWin) {
    // Both sessions start before a settings file exists, and then they close in the opposite
    // order. The settings have no merge and no check for a change on disk: the second save
    // replaces 1, 2, 600, 500 outright, unlike the template, which gives way to a changed file.
    SessionFiles first = Start();
    SessionFiles second = Start();
    EXPECT_FALSE(second.Save(DataFile::Settings, {1, 2, 600, 500}).error);
    EXPECT_FALSE(first.Save(DataFile::Settings, {3, 4, 700, 600}).error);
    EXPECT_EQ(ReadBytes(SettingsPath()),
              "[Main]\r\nLeft=3\r\nTop=4\r\nWidth=700\r\nHeight=600\r\n");

    const SessionFiles third = Start();
    EXPECT_EQ(third.ReadSettings(), (WindowSettings{3, 4, 700, 600}));
}

// --- The program's own file -------------------------------------------------------------------

struct OwnFileCase : test_support::NamedCase<OwnFileCase> {
    // The data file whose name is made to lead to the program.
    DataFile file;
};

class ProgramFileTest : public SessionFilesTest,
                        public ::testing::WithParamInterface<OwnFileCase> {};

TEST_P(ProgramFileTest, IsReportedAndNeverReadOrWritten) {
    const OwnFileCase& row = GetParam();
    // The literal is split because a hex escape takes every hex digit after it, so "\x7FELF" would
    // read the E as part of the number. The s suffix keeps the NUL byte in the string. A program
    // file rewritten as a text list would show, since its bare \n would become \r\n.
    const std::string program =
        "\x7F"
        "ELF program bytes\0\n"s;
    ASSERT_TRUE(WriteBytes(Executable(), program));
    // This object only tells the path of the data file; the session under test starts after the
    // link has been made.
    SessionFiles probe(Executable());
    const std::string own = probe.PathOf(row.file);
    // A hard link is a second name for the same file, so comparing path names would not reveal it.
    // The check has to recognise the file itself.
    fs::create_hard_link(Executable(), own);

    SessionFiles files = Start();
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].path(), own);
    EXPECT_EQ(reports_[0].reason(), kIsTheProgramItself);
    // No data file existed but the program's own: each list is the built-in one.
    EXPECT_EQ(files.RosterList()->Text(), BuiltInRoster().Text());
    EXPECT_EQ(files.TemplateList().Text(), kBuiltInTemplate);
    // Holds for the template row too: the template is never written there, so the editor has no
    // loss to ask about.
    EXPECT_FALSE(files.TemplateWriteLosesUnread());
    if (row.file == DataFile::Settings) {
        EXPECT_EQ(files.ReadSettings(), std::nullopt);
    }

    files.RosterList()->Append("N=1 0 0 0 0");
    TStringList edited;
    edited.SetText("edited\r\n");
    // This writes at once, so in the template row it has to hold back by itself, before the close
    // is reached.
    files.ReplaceTemplate(edited);
    // Skipping the program's own file is no failure. It also leaves the pending list, because
    // otherwise the close could never finish.
    EXPECT_TRUE(SavePending(files).empty());
    EXPECT_TRUE(files.Pending().empty());
    EXPECT_EQ(ReadBytes(Executable()), program);
    // Skipping one file must not stop the other two from being written.
    for (const DataFile other : kEveryFile) {
        if (other != row.file) {
            EXPECT_TRUE(fs::exists(files.PathOf(other))) << files.PathOf(other);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramFileTest,
                         ::testing::Values(OwnFileCase{"Roster", DataFile::Roster},
                                           OwnFileCase{"Settings", DataFile::Settings},
                                           OwnFileCase{"Template", DataFile::Template}),
                         test_support::RowName());

// Without the executable's path (none, or an empty one) the files would be looked for in the
// working folder: none is read there or written.
TEST_F(SessionFilesTest, WithoutAnExecutablePathNothingIsReadOrWritten) {
    // The working folder belongs to the whole process. It is put back below, before the folder is
    // examined, so that later tests do not run inside this one's folder.
    const fs::path working = fs::current_path();
    fs::current_path(dir_.Path());
    // These are the names an empty path would give: "" with ".txt" and "" with "f.txt". If the
    // session looked in the working folder, it would load A and "mine" instead of the built-in
    // lists checked below.
    ASSERT_TRUE(WriteBytes(".txt", "A=1 1 1 1 1\r\n"));
    ASSERT_TRUE(WriteBytes("f.txt", "mine\r\n"));
    for (const std::optional<std::string>& executable :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        SessionFiles files(executable);
        EXPECT_FALSE(files.HasFiles());
        for (const DataFile file : kEveryFile) {
            EXPECT_FALSE(files.Check(file));
        }
        EXPECT_FALSE(files.LoadRoster().error);
        EXPECT_EQ(files.RosterList()->Text(), BuiltInRoster().Text());
        EXPECT_EQ(files.ReadSettings(), std::nullopt);
        EXPECT_FALSE(files.LoadTemplate(kBuiltInTemplate).error);
        EXPECT_EQ(files.TemplateList().Text(), kBuiltInTemplate);
        files.RosterList()->Append("N=1 0 0 0 0");
        // With nowhere to write, the close still succeeds and leaves nothing pending.
        EXPECT_TRUE(SavePending(files).empty());
        EXPECT_TRUE(files.Pending().empty());
    }
    fs::current_path(working);
    // The full listing also shows that no settings file, lock or journal was created beside the
    // two planted files.
    EXPECT_EQ(test_support::NamesIn(dir_.Path()), (std::set<std::string>{".txt", "f.txt"}));
    EXPECT_EQ(ReadBytes(dir_.Path() / ".txt"), "A=1 1 1 1 1\r\n");
    EXPECT_EQ(ReadBytes(dir_.Path() / "f.txt"), "mine\r\n");
}

// --- Failed writes and retries ------------------------------------------------------------------

TEST_F(SessionFilesTest, AFailedWriteStaysPendingAndARetryWritesOnlyIt) {
    SessionFiles files = Start();
    files.RosterList()->Append("N=1 0 0 0 0");
    // The hook captures this by reference, so clearing it later mends the disk while the hook
    // stays in place.
    bool broken = true;
    const ScopedFileHook hook([&](FileOperation operation, const std::string& path) {
        // The write fails at the step that puts the new file in place, so no roster appears at
        // all, as the check on RosterPath() below confirms.
        return broken && operation == FileOperation::Replace && path == RosterPath();
    });
    // All three files are pending from the start, including the two that this session never
    // changed.
    EXPECT_EQ(files.Pending(),
              (std::vector{DataFile::Roster, DataFile::Settings, DataFile::Template}));

    const std::vector<FileError> failures = SavePending(files);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path(), RosterPath());
    EXPECT_EQ(failures[0].kind(), FileError::Kind::Write);
    EXPECT_EQ(files.Pending(), std::vector{DataFile::Roster});
    EXPECT_FALSE(fs::exists(RosterPath()));
    ASSERT_TRUE(fs::exists(SettingsPath()));
    ASSERT_TRUE(fs::exists(TemplatePath()));

    // The files written are not written again by the retry.
    fs::remove(SettingsPath());
    fs::remove(TemplatePath());
    broken = false;
    EXPECT_TRUE(SavePending(files).empty());
    EXPECT_TRUE(files.Pending().empty());
    EXPECT_EQ(ReadBytes(RosterPath()), BuiltInRoster().Text() + "N=1 0 0 0 0\r\n");
    // Both files were deleted before the retry, so their absence proves that the second pass did
    // not write them.
    EXPECT_FALSE(fs::exists(SettingsPath()));
    EXPECT_FALSE(fs::exists(TemplatePath()));
}

TEST_F(SessionFilesTest, AFailedRetryStaysPending) {
    SessionFiles files = Start();
    const ScopedFileHook hook([&](FileOperation operation, const std::string& path) {
        // The flush fails here instead of the replacement, so a settings file whose bytes may not
        // have reached the disk counts as not saved.
        return operation == FileOperation::Flush && path == SettingsPath();
    });
    ASSERT_EQ(SavePending(files).size(), 1u);
    const std::vector<FileError> again = SavePending(files);
    ASSERT_EQ(again.size(), 1u);
    // Settings failures have a kind of their own, IniWrite, where a roster that could not be
    // written gives Write.
    EXPECT_EQ(again[0].kind(), FileError::Kind::IniWrite);
    EXPECT_EQ(again[0].path(), SettingsPath());
    EXPECT_EQ(files.Pending(), std::vector{DataFile::Settings});
}

TEST_F(SessionFilesTest, AClosePutOffWritesEveryFileAgainNextTime) {
    SessionFiles files = Start();
    bool broken = true;
    const ScopedFileHook hook([&](FileOperation operation, const std::string& path) {
        return broken && operation == FileOperation::Replace && path == TemplatePath();
    });
    ASSERT_EQ(SavePending(files).size(), 1u);
    // Without this call only the template would be left to write, as in the retry test above. The
    // session goes on after a close that was put off, so the roster and the window may change
    // again and every file has to be written anew.
    files.KeepOpen();
    EXPECT_EQ(files.Pending(),
              (std::vector{DataFile::Roster, DataFile::Settings, DataFile::Template}));

    files.RosterList()->Append("N=1 0 0 0 0");
    broken = false;
    // The roster must now include N, stored after its first save, and the settings must show the
    // new placement and not kWindow's.
    EXPECT_TRUE(SavePending(files, {5, 6, 480, 320}).empty());
    EXPECT_EQ(ReadBytes(RosterPath()), BuiltInRoster().Text() + "N=1 0 0 0 0\r\n");
    EXPECT_EQ(ReadBytes(SettingsPath()),
              "[Main]\r\nLeft=5\r\nTop=6\r\nWidth=480\r\nHeight=320\r\n");
    EXPECT_EQ(ReadBytes(TemplatePath()), kBuiltInTemplate);
}

TEST_F(SessionFilesTest, ReleaseLetsTheRosterGo) {
    SessionFiles files = Start();
    ASSERT_NE(files.RosterList(), nullptr);
    // RosterList() returns a null pointer from here on, so code that runs after Release must not
    // use the roster.
    files.Release();
    EXPECT_EQ(files.RosterList(), nullptr);
}

// --- Saved changes and later edits
// ----------------------------------------------------------------

// After a save, the session's changes are in the file: a close put off then changes players
// stored earlier in the same run exactly as it changes players the file held from the start,
// even when another program has changed the file meanwhile.
struct AfterSaveCase : test_support::NamedCase<AfterSaveCase> {
    std::string start;                // the file at start-up
    std::vector<std::string> before;  // before the first save: "+line" stores, "-N" removes
    // Always written, even when it equals what the first save left. In the last two cases it
    // undoes that save, which is how a change applied twice would show.
    std::string disk;                 // the file after another program changed it
    std::vector<std::string> after;   // after it: "+line", "-N", "=N line" overwrites
    std::string written;              // the file after the second save
};

class AfterSaveTest : public SessionFilesTest, public ::testing::WithParamInterface<AfterSaveCase> {
protected:
    // Every number is a position in the session's list at that step and not in the file, which may
    // hold other lines by then.
    static void Run(Roster& roster, const std::vector<std::string>& script) {
        for (const std::string& step : script) {
            if (step[0] == '-') {
                roster.Remove(std::stoul(step.substr(1)));
            } else if (step[0] == '=') {
                // The first blank separates the number from the line, and later blanks belong to
                // the line. In "=1 P=4 9 9 9 9" the blank is at 2, so the number is substr(1, 1) =
                // "1" and the line is substr(3) = "P=4 9 9 9 9".
                const std::size_t blank = step.find(' ');
                roster.Replace(std::stoul(step.substr(1, blank - 1)), step.substr(blank + 1));
            } else {
                roster.Append(step.substr(1));
            }
        }
    }
};

// The first save turns `before` into history: the second save may apply only the changes in
// `after` to whatever the other program left in the file.
TEST_P(AfterSaveTest, LaterChangesMergeLikeAnyOther) {
    const AfterSaveCase& row = GetParam();
    ASSERT_TRUE(WriteBytes(RosterPath(), row.start));
    SessionFiles files = Start();
    Run(*files.RosterList(), row.before);
    ASSERT_FALSE(files.Save(DataFile::Roster, kWindow).error);
    files.KeepOpen();
    ASSERT_TRUE(WriteBytes(RosterPath(), row.disk));
    Run(*files.RosterList(), row.after);
    ASSERT_FALSE(files.Save(DataFile::Roster, kWindow).error);
    EXPECT_EQ(ReadBytes(RosterPath()), row.written);
}

// In the first case the session holds B and P after its save; the file then gains Q, and "-1" must
// take P out and leave B, Q. In the second, P is overwritten where it stands, ahead of Q. The last
// two make no later change: A, put back by the other program, must stay, and P, taken out by it,
// must not return.
INSTANTIATE_TEST_SUITE_P(
    Cases, AfterSaveTest,
    ::testing::Values(AfterSaveCase{"AStoredPlayerDeletedAfterTheSave",
                                    "B=1 1 1 1 1\r\n",
                                    {"+P=1 3 3 3 3"},
                                    "B=1 1 1 1 1\r\nP=1 3 3 3 3\r\nQ=2 2 2 2 2\r\n",
                                    {"-1"},
                                    "B=1 1 1 1 1\r\nQ=2 2 2 2 2\r\n"},
                      AfterSaveCase{"AStoredPlayerOverwrittenAfterTheSave",
                                    "B=1 1 1 1 1\r\n",
                                    {"+P=1 3 3 3 3"},
                                    "B=1 1 1 1 1\r\nP=1 3 3 3 3\r\nQ=2 2 2 2 2\r\n",
                                    {"=1 P=4 9 9 9 9"},
                                    "B=1 1 1 1 1\r\nP=4 9 9 9 9\r\nQ=2 2 2 2 2\r\n"},
                      AfterSaveCase{"ARemovalSavedIsNotAppliedAgain",
                                    "A=1 1 1 1 1\r\nT=3\r\n",
                                    {"-0"},
                                    "A=1 1 1 1 1\r\nT=3\r\n",
                                    {},
                                    "A=1 1 1 1 1\r\nT=3\r\n"},
                      AfterSaveCase{"AStoreSavedIsNotAddedAgain",
                                    "A=1 1 1 1 1\r\n",
                                    {"+P=1 3 3 3 3"},
                                    "A=1 1 1 1 1\r\n",
                                    {},
                                    "A=1 1 1 1 1\r\n"}),
    test_support::RowName());

// --- The save lock ----------------------------------------------------------------------------

TEST_F(SessionFilesTest, ASaveWaitsForAnotherProgramsSaveAndGivesUpAtItsBound) {
    ASSERT_TRUE(WriteBytes(RosterPath(), "A=1 1 1 1 1\r\n"));
    SessionFiles files = Start();
    files.RosterList()->Append("N=1 0 0 0 0");
    // A short bound keeps the test quick. It has to be set before the save, and the elapsed time
    // below is measured against it.
    files.SetSaveLockWait(std::chrono::milliseconds(50));
    {
        // Another Tolvek saving: it holds the lock beside the roster.
        const std::optional<LockedFile> other = LockedFile::Acquire(
            dir_.File(".play.txt.lock"), std::chrono::milliseconds(0), RosterPath());
        ASSERT_TRUE(other);
        const auto start = std::chrono::steady_clock::now();
        const SaveReport report = files.Save(DataFile::Roster, kWindow);
        // Only the lower bound is checked, because a busy machine may take longer than 50 ms.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50))
            << "gave up without waiting";
        ASSERT_TRUE(report.error);
        EXPECT_EQ(report.error->kind(), FileError::Kind::Create);
        // The error names the roster, the file the user knows, and not the hidden lock. When the
        // lock itself is unusable, UnusableLockTest expects the lock's path instead.
        EXPECT_EQ(report.error->path(), RosterPath());
        EXPECT_EQ(report.error->reason(), kLockedByAnotherProgram);
        EXPECT_EQ(files.Pending(),
                  (std::vector{DataFile::Roster, DataFile::Settings, DataFile::Template}));
        EXPECT_EQ(ReadBytes(RosterPath()), "A=1 1 1 1 1\r\n");
    }
    // The other holder's lock went with its block, so the same session can save now, and N was not
    // lost by the failed attempt.
    EXPECT_FALSE(files.Save(DataFile::Roster, kWindow).error);
    EXPECT_EQ(ReadBytes(RosterPath()), "A=1 1 1 1 1\r\nN=1 0 0 0 0\r\n");
}

// The close waits once for a lock another program holds: the three files fail at once, with
// one error, and all stay pending.
TEST_F(SessionFilesTest, TheCloseWaitsOnceForTheLockAndEveryFileFailsWithTheSameError) {
    SessionFiles files = Start();
    files.RosterList()->Append("N=1 0 0 0 0");
    files.SetSaveLockWait(std::chrono::milliseconds(50));
    const LockedFile other =
        LockedFile::Acquire(dir_.File(".play.txt.lock"), std::chrono::milliseconds(0), "other");
    // The result pairs each file with its report, in the order in which the files were pending.
    const auto reports = files.SavePending(kWindow);
    ASSERT_EQ(reports.size(), 3u);
    for (const auto& [file, report] : reports) {
        ASSERT_TRUE(report.error);
        // The texts are compared with the first file's, so a caller can show the user one message
        // instead of three.
        EXPECT_EQ(report.error->Report(), reports[0].second.error->Report()) << "one error";
    }
    EXPECT_EQ(reports[0].second.error->reason(), kLockedByAnotherProgram);
    EXPECT_EQ(files.Pending(), (std::vector(std::begin(kEveryFile), std::end(kEveryFile))));
}

TEST_F(SessionFilesTest, TheClosesFilesAreWrittenUnderOneLock) {
    ASSERT_TRUE(WriteBytes(RosterPath(), "A=1 1 1 1 1\r\n"));
    SessionFiles files = Start();
    files.RosterList()->Append("N=1 0 0 0 0");
    const auto reports = files.SavePending(kWindow);
    ASSERT_EQ(reports.size(), 3u);
    for (const auto& [file, report] : reports) {
        // The streamed message is evaluated only when the expectation fails, so the error is
        // dereferenced only when there is one.
        EXPECT_FALSE(report.error) << report.error->Report();
    }
    EXPECT_TRUE(files.Pending().empty());
    EXPECT_EQ(ReadBytes(RosterPath()), "A=1 1 1 1 1\r\nN=1 0 0 0 0\r\n");
    EXPECT_EQ(ReadBytes(TemplatePath()), kBuiltInTemplate);
}

#ifndef _WIN32
// A lock that cannot be opened fails the save with its reason: a save never goes on unlocked.
struct UnusableLockCase : test_support::NamedCase<UnusableLockCase> {
    bool folder;  // else a link to a missing file
    std::string_view reason;
};

class UnusableLockTest : public SessionFilesTest,
                         public ::testing::WithParamInterface<UnusableLockCase> {};

// The lock is made unusable in two ways, and the test follows the stored player through the failed
// save: not in the roster, still pending, and found again by the next start.
TEST_P(UnusableLockTest, FailsTheSaveWithItsReason) {
    const std::string lock = dir_.File(".play.txt.lock");
    if (GetParam().folder) {
        ASSERT_TRUE(fs::create_directory(lock));
    } else {
        // Opening this link in a way that creates files would follow it and make "gone". The check
        // near the end shows that this did not happen.
        fs::create_symlink(dir_.File("gone"), lock);
    }
    ASSERT_TRUE(WriteBytes(RosterPath(), "A=1 1 1 1 1\r\n"));
    SessionFiles files = Start();
    files.RosterList()->Append("N=1 0 0 0 0");
    // The journal does not depend on the save lock, so the change reaches the disk although the
    // save after it cannot run.
    ASSERT_FALSE(files.JournalChanges());
    const SaveReport report = files.Save(DataFile::Roster, kWindow);
    ASSERT_TRUE(report.error) << "saved without the lock";
    EXPECT_EQ(report.error->path(), lock);
    EXPECT_EQ(report.error->reason(), GetParam().reason);
    EXPECT_EQ(ReadBytes(RosterPath()), "A=1 1 1 1 1\r\n");
    EXPECT_EQ(files.Pending().front(), DataFile::Roster);
    // Release after a failed save must leave the journal behind, since it holds the only copy of N
    // on disk.
    files.Release();
    EXPECT_FALSE(fs::exists(dir_.File("gone")));
    SessionFiles next = Start();
    EXPECT_EQ(next.RecoverJournals().recovered, 1u) << "the journal keeps the player";
}

INSTANTIATE_TEST_SUITE_P(Locks, UnusableLockTest,
                         ::testing::Values(UnusableLockCase{"AFolder", true, std::strerror(EISDIR)},
                                           UnusableLockCase{"ADanglingLink", false,
                                                            kNotARegularFile}),
                         test_support::RowName());
#endif

// --- The recovery journal ----------------------------------------------------------------------

class JournalTest : public SessionFilesTest {
protected:
    // The hidden journals beside the roster.
    std::set<std::string> Journals() const {
        // The prefix starts with a dot, so the parts kept as "play.txt.damaged-journal-..." are
        // not counted here.
        std::set<std::string> journals;
        for (const std::string& name : test_support::NamesIn(dir_.Path())) {
            if (name.starts_with(".play.txt.journal-")) {
                journals.insert(name);
            }
        }
        return journals;
    }
    // A program that stored `line` and then ended without its close.
    void CrashAfterStoring(const std::string& line) {
        // The session ends without a save, Release or DiscardJournal, and that stands for a crash:
        // its destructor must leave the journal in place. The function returns void because
        // gtest's ASSERT macros return from it on failure.
        SessionFiles files = Start();
        files.RosterList()->Append(line);
        ASSERT_FALSE(files.JournalChanges());
    }
};

TEST_F(JournalTest, EachChangeIsOnDiskBeforeTheCloseAndTheNextStartRecoversIt) {
    ASSERT_TRUE(WriteBytes(RosterPath(), "A=1 1 1 1 1\r\nB=2 2 2 2 2\r\n"));
    {
        SessionFiles files = Start();
        files.RosterList()->Append("P=1 3 3 3 3");
        ASSERT_FALSE(files.JournalChanges());
        files.RosterList()->Replace(0, "A=5 6 6 6 6");
        files.RosterList()->Remove(1);
        ASSERT_FALSE(files.JournalChanges());
        // Both calls of JournalChanges write to the same journal; a session does not start a new
        // one for each change.
        ASSERT_EQ(Journals().size(), 1u);
    }  // ended without its close
    EXPECT_EQ(ReadBytes(RosterPath()), "A=1 1 1 1 1\r\nB=2 2 2 2 2\r\n") << "still the close's";

    SessionFiles next = Start();
    const RecoveryReport report = next.RecoverJournals();
    // One store, one replacement and one removal: changes are counted, not the lines left in the
    // roster.
    EXPECT_EQ(report.recovered, 3u);
    EXPECT_TRUE(report.keptDamaged.empty());
    EXPECT_FALSE(report.error);
    EXPECT_EQ(next.RosterList()->Text(), "A=5 6 6 6 6\r\nP=1 3 3 3 3\r\n");
    // The changes are this session's now: in its own journal, and in the file at its close.
    EXPECT_EQ(Journals(), std::set<std::string>{fs::path(next.JournalPath()).filename().string()});
    EXPECT_TRUE(SavePending(next).empty());
    // Release has to come before the check, as the journal is removed at the end of a session
    // whose roster was saved.
    next.Release();
    EXPECT_EQ(ReadBytes(RosterPath()), "A=5 6 6 6 6\r\nP=1 3 3 3 3\r\n");
    EXPECT_TRUE(Journals().empty()) << "a clean close removes the journal";
}

TEST_F(JournalTest, RecoveryMergesWithTheFileAsTheCloseWould) {
    ASSERT_TRUE(WriteBytes(RosterPath(), "A=1 1 1 1 1\r\n"));
    CrashAfterStoring("P=1 3 3 3 3");
    // Another program stored Q and a P of its own meanwhile.
    ASSERT_TRUE(WriteBytes(RosterPath(), "A=1 1 1 1 1\r\nP=2 8 8 8 8\r\nQ=1 1 1 1 1\r\n"));
    SessionFiles next = Start();
    // The change counts as recovered although it adds nothing: the file already has a P, and the
    // file's line wins over the journal's store.
    EXPECT_EQ(next.RecoverJournals().recovered, 1u);
    EXPECT_EQ(next.RosterList()->Text(), "A=1 1 1 1 1\r\nP=2 8 8 8 8\r\nQ=1 1 1 1 1\r\n");
}

TEST_F(JournalTest, AJournalRecoveredAndCrashedAgainIsRecoveredAgain) {
    CrashAfterStoring("P=1 3 3 3 3");
    {
        SessionFiles second = Start();
        // The second session takes P over into its own journal without saving the roster. When it
        // ends too, that journal is the only place from which the third can get P.
        ASSERT_EQ(second.RecoverJournals().recovered, 1u);
    }  // crashed too
    SessionFiles third = Start();
    EXPECT_EQ(third.RecoverJournals().recovered, 1u);
    EXPECT_EQ(third.RosterList()->Text(), BuiltInRoster().Text() + "P=1 3 3 3 3\r\n");
    EXPECT_EQ(Journals().size(), 1u);
}

TEST_F(JournalTest, TheJournalOfARunningProgramIsLeftAlone) {
    // This object has to stay alive to the end of the test. Once it was destroyed without a clean
    // close, its journal would be a crashed session's and could be recovered.
    SessionFiles running = Start();
    running.RosterList()->Append("P=1 3 3 3 3");
    ASSERT_FALSE(running.JournalChanges());
    SessionFiles second = Start();
    EXPECT_EQ(second.RecoverJournals().recovered, 0u);
    EXPECT_EQ(second.RosterList()->Text(), BuiltInRoster().Text());
    EXPECT_EQ(Journals(),
              std::set<std::string>{fs::path(running.JournalPath()).filename().string()});
}

TEST_F(JournalTest, ADamagedJournalGivesItsWholeEntriesAndKeepsTheRestForTheUser) {
    // This text resembles an entry but must not be accepted as one, and stray bytes follow it.
    // Both parts have to reach the kept file unaltered.
    const std::string rest = "store 11 0 0badc0de:X=1 1 1 1 1\r\nstray bytes";
    const std::string journal =
        std::string(kJournalHeader) +
        JournalEntries(RosterChanges{{RosterChange::Kind::Store, "P=1 3 3 3 3", {}}}) + rest;
    ASSERT_TRUE(WriteBytes(dir_.File(".play.txt.journal-00000000000000ab"), journal));
    SessionFiles next = Start();
    const RecoveryReport report = next.RecoverJournals();
    // The damage does not invalidate the entry before it: P is recovered, and only what begins at
    // the first unusable byte is set aside.
    EXPECT_EQ(report.recovered, 1u);
    EXPECT_EQ(next.RosterList()->Text(), BuiltInRoster().Text() + "P=1 3 3 3 3\r\n");
    // The kept file takes over the journal's identifier but has no leading dot, so it is not a
    // hidden file to the user.
    ASSERT_EQ(report.keptDamaged,
              std::vector{dir_.File("play.txt.damaged-journal-00000000000000ab")});
    EXPECT_EQ(ReadBytes(report.keptDamaged[0]), rest);
    // The old journal goes once its entries are taken over and its rest is kept; otherwise each
    // start would set the same damage aside again.
    EXPECT_FALSE(fs::exists(dir_.File(".play.txt.journal-00000000000000ab")));
}

TEST_F(JournalTest, ACloseWithoutSavingRemovesTheJournalAndAFailedOneKeepsIt) {
    // Both rounds fail to save the roster in the same way and differ only in DiscardJournal.
    // Release alone keeps the journal after a failed save; the explicit discard is what lets it
    // go.
    for (const bool discard : {true, false}) {
        SCOPED_TRACE(discard ? "closed without saving" : "the save failed");
        SessionFiles files = Start();
        files.RosterList()->Append("P=1 3 3 3 3");
        ASSERT_FALSE(files.JournalChanges());
        {
            const ScopedFileHook hook([&](FileOperation operation, const std::string& path) {
                return operation == FileOperation::Replace && path == RosterPath();
            });
            ASSERT_EQ(SavePending(files).size(), 1u);
        }
        if (discard) {
            files.DiscardJournal();
        }
        files.Release();
        EXPECT_EQ(Journals().size(), discard ? 0u : 1u);
        SessionFiles next = Start();
        EXPECT_EQ(next.RecoverJournals().recovered, discard ? 0u : 1u);
        // Clears up for the next round: saving and releasing removes this session's journal, and
        // deleting the roster makes the next start use the built-in players again.
        SavePending(next);
        next.Release();
        fs::remove(RosterPath());
    }
}

TEST_F(JournalTest, ASavedSessionsJournalHoldsOnlyWhatCameAfter) {
    SessionFiles files = Start();
    files.RosterList()->Append("P=1 3 3 3 3");
    ASSERT_FALSE(files.JournalChanges());
    // The save puts P into the roster file, so its entry must leave the journal. If it stayed, a
    // crash after this point would apply P a second time.
    ASSERT_TRUE(SavePending(files).empty());
    files.KeepOpen();
    files.RosterList()->Append("Q=1 4 4 4 4");
    ASSERT_FALSE(files.JournalChanges());
    const JournalContents journal = ReadJournal(ReadBytes(files.JournalPath()));
    EXPECT_EQ(journal.changes.Copies(),
              (std::vector<RosterChange>{{RosterChange::Kind::Store, "Q=1 4 4 4 4", {}}}));
}

// The journal's own writes go through the file seams: a disk that fails them is tried for real.
TEST_F(JournalTest, ARecoveryThatCannotWriteItsJournalKeepsTheOldOne) {
    CrashAfterStoring("P=1 3 3 3 3");
    const std::set<std::string> old = Journals();
    ASSERT_EQ(old.size(), 1u);
    SessionFiles next = Start();
    RecoveryReport report;
    {
        const ScopedFileHook hook([&](FileOperation operation, const std::string& path) {
            // The new journal's name is not known in advance, so the hook fails the replacement of
            // every file that is not one of the old journals.
            return operation == FileOperation::Replace &&
                   !old.contains(fs::path(path).filename().string());
        });
        report = next.RecoverJournals();
    }
    ASSERT_TRUE(report.error) << "the new journal was written";
    EXPECT_EQ(report.error->reason(), SystemReason(EIO));
    const std::set<std::string> after = Journals();
    // std::includes needs sorted ranges, which std::set provides. It allows additional names and
    // insists only that the old journal is still there.
    EXPECT_TRUE(std::includes(after.begin(), after.end(), old.begin(), old.end()))
        << "the old journal was removed";
}

TEST_F(JournalTest, AFailedAppendIsWrittenWholeWithTheNextChange) {
    {
        SessionFiles files = Start();
        files.RosterList()->Append("P=1 3 3 3 3");
        ASSERT_FALSE(files.JournalChanges());
        files.RosterList()->Append("Q=1 4 4 4 4");
        {
            const ScopedFileHook hook([&](FileOperation operation, const std::string& path) {
                return operation == FileOperation::Replace && path == files.JournalPath();
            });
            // The failed call must remember that Q is not in the journal yet, since the next call
            // has to write Q along with R.
            ASSERT_TRUE(files.JournalChanges()) << "the failing append was not tried";
        }
        files.RosterList()->Append("R=1 5 5 5 5");
        ASSERT_FALSE(files.JournalChanges());
    }  // crashed
    SessionFiles next = Start();
    const RecoveryReport report = next.RecoverJournals();
    // P, Q and R all return, although only P and R were followed by a successful JournalChanges.
    EXPECT_EQ(report.recovered, 3u);
    EXPECT_TRUE(report.keptDamaged.empty()) << "half an entry was left in the journal";
    EXPECT_EQ(next.RosterList()->Text(),
              BuiltInRoster().Text() + "P=1 3 3 3 3\r\nQ=1 4 4 4 4\r\nR=1 5 5 5 5\r\n");
}

TEST_F(JournalTest, AChangeIsFlushedToDiskBeforeJournalChangesReturns) {
    SessionFiles files = Start();
    std::vector<std::string> flushed;  // what the journal held at each of its flushes
    const test_support::ScopedFlushWrapper flushes(
        [&](const std::string& file, const std::function<bool()>& flush) {
            // Other files may be flushed through the same wrapper; only the journal's contents
            // matter here. They are read before the real flush runs, so each snapshot is exactly
            // what that flush covers.
            if (file == files.JournalPath()) {
                flushed.push_back(ReadBytes(file));
            }
            return flush();
        });
    files.RosterList()->Append("P=1 3 3 3 3");
    ASSERT_FALSE(files.JournalChanges());
    ASSERT_FALSE(flushed.empty()) << "the journal was never flushed";
    EXPECT_EQ(ReadJournal(flushed.back()).changes.size(), 1u);
    // If the last snapshot equals the final file, nothing was added after the last flush, where a
    // power cut could still lose it.
    EXPECT_EQ(flushed.back(), ReadBytes(files.JournalPath())) << "written after its flush";
}

#ifndef _WIN32
TEST_F(JournalTest, TheJournalIsPrivateWhateverTheMask) {
    // A mask of 0 removes no permission bits, so the mode seen below is the one the program asked
    // for. The mask belongs to the whole process, so it is restored before the assertion, which
    // may leave the test early; that is why the error is kept in a variable.
    const mode_t saved = ::umask(0);
    SessionFiles files = Start();
    files.RosterList()->Append("P=1 3 3 3 3");
    const std::optional<FileError> error = files.JournalChanges();
    ::umask(saved);
    ASSERT_FALSE(error);
    EXPECT_EQ(fs::status(files.JournalPath()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

// A journal that someone else may have put there (another user's, or one others may write) is
// never replayed: it stays as it is, and the report names it.
struct UntrustedJournalCase : test_support::NamedCase<UntrustedJournalCase> {
    fs::perms perms;
    // Set when the file must belong to someone other than the user running the test. This needs
    // chown, and so a privileged run.
    bool anotherUsers;
};

class UntrustedJournalTest : public JournalTest,
                             public ::testing::WithParamInterface<UntrustedJournalCase> {};

TEST_P(UntrustedJournalTest, IsLeftAloneAndNamed) {
    if (GetParam().anotherUsers && ::geteuid() != 0) {
        GTEST_SKIP() << "only a privileged user can make another user's file";
    }
    ASSERT_TRUE(WriteBytes(RosterPath(), "A=1 1 1 1 1\r\n"));
    const std::string journal = dir_.File(".play.txt.journal-00000000000000ab");
    // The entries are well formed, so replaying them would visibly remove A and add a line, and
    // the damage at the end would produce a kept file. The test rules out all three effects.
    const std::string bytes =
        std::string(kJournalHeader) +
        JournalEntries(RosterChanges{{RosterChange::Kind::Remove, "A=1 1 1 1 1", {}},
                                     {RosterChange::Kind::Store, "Evil=9 9 9 9 9", {}}}) +
        "damage";
    ASSERT_TRUE(WriteBytes(journal, bytes));
    // Set after the file is written, so the mask of the test run has no influence on the mode.
    fs::permissions(journal, GetParam().perms);
    if (GetParam().anotherUsers) {
        ASSERT_EQ(::chown(journal.c_str(), 65534, 65534), 0);
    }
    SessionFiles next = Start();
    const RecoveryReport report = next.RecoverJournals();
    EXPECT_EQ(report.recovered, 0u);
    EXPECT_EQ(report.untrusted, std::vector{journal});
    EXPECT_TRUE(report.keptDamaged.empty());
    EXPECT_EQ(next.RosterList()->Text(), "A=1 1 1 1 1\r\n");
    EXPECT_EQ(ReadBytes(journal), bytes);
    EXPECT_FALSE(fs::exists(dir_.File("play.txt.damaged-journal-00000000000000ab")));
}

// The first two cases have the right owner but let others or the group write. The third has a
// private mode but the wrong owner. Checking only the mode or only the owner would let one of them
// through.
INSTANTIATE_TEST_SUITE_P(
    Journals, UntrustedJournalTest,
    ::testing::Values(UntrustedJournalCase{"OwnWritableByAll", fs::perms(0666), false},
                      UntrustedJournalCase{"OwnWritableByTheGroup", fs::perms(0620), false},
                      UntrustedJournalCase{"AnotherUsers", fs::perms(0600), true}),
    test_support::RowName());

// The damaged part of a journal is kept in a new file: a link put in its place is never
// written through.
TEST_F(JournalTest, TheDamagedPartIsNeverWrittenThroughALink) {
    const std::string victim = dir_.File("victim");
    ASSERT_TRUE(WriteBytes(victim, "the user's own file\n"));
    // The name the damaged part would normally get, since it carries the same identifier as the
    // journal below. It is already taken, by a link to the user's file.
    const std::string planted = dir_.File("play.txt.damaged-journal-00000000000000ab");
    fs::create_symlink(victim, planted);
    const std::string rest = "stray bytes";
    ASSERT_TRUE(WriteBytes(dir_.File(".play.txt.journal-00000000000000ab"),
                           std::string(kJournalHeader) + rest));
    SessionFiles next = Start();
    const RecoveryReport report = next.RecoverJournals();
    // A name already taken is no error: the part goes to another name with the same prefix, and
    // the link is neither followed nor removed.
    EXPECT_FALSE(report.error) << report.error->Report();
    EXPECT_EQ(ReadBytes(victim), "the user's own file\n");
    EXPECT_TRUE(fs::is_symlink(planted));
    ASSERT_EQ(report.keptDamaged.size(), 1u);
    EXPECT_NE(report.keptDamaged[0], planted);
    EXPECT_TRUE(report.keptDamaged[0].starts_with(dir_.File("play.txt.damaged-journal-")));
    EXPECT_EQ(ReadBytes(report.keptDamaged[0]), rest);
    EXPECT_EQ(fs::status(report.keptDamaged[0]).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

// A write into another user's file that was killed left the copy of the old bytes: the next
// start puts them back and says so.
TEST_F(SessionFilesTest, AnInterruptedWriteIntoTheFileIsUndoneAtStartUp) {
    // The torn file: P2 is gone and P3 stands twice, as when the write stopped halfway. The copy
    // below holds the three lines as they were.
    ASSERT_TRUE(WriteBytes(RosterPath(), "P1=1 1 1 1 1\r\nP3=1 1 1 1 1\r\nP3=1 1 1 1 1\r\n"));
    const std::string copy = dir_.File(".play.txt.0123456789abcdef.bak");
    ASSERT_TRUE(WriteBytes(copy, "P1=1 1 1 1 1\r\nP2=1 1 1 1 1\r\nP3=1 1 1 1 1\r\n"));
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
    SessionFiles files = Start();
    // A restored file is no error. It is told through RestoredFrom, separately for each file, so
    // the template gives none.
    EXPECT_TRUE(reports_.empty());
    EXPECT_EQ(files.RestoredFrom(DataFile::Roster), copy);
    EXPECT_FALSE(files.RestoredFrom(DataFile::Template));
    EXPECT_EQ(files.RosterList()->Text(), "P1=1 1 1 1 1\r\nP2=1 1 1 1 1\r\nP3=1 1 1 1 1\r\n");
    // The copy must go once its bytes are back; a later start could otherwise put the old lines
    // over newer ones.
    EXPECT_FALSE(fs::exists(copy));
}
#endif

#ifndef _WIN32
// The file-size limit of this process, lowered for one test so that every write past `bytes`
// bytes of a file fails as a full disk makes it fail (the signal it would raise is ignored
// meanwhile), and raised again by the destructor.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // By default SIGXFSZ ends the process. When it is ignored, the write that goes over the
        // limit returns an error instead, which the code under test can handle.
        oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit keeps its value, because a process
        // without privileges could not raise it again in the destructor.
        const rlimit limit{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored before the signal handling, so at no point does the low limit apply
    // while the signal can end the process.
    ~ScopedFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldSignal_);
    }
    // A copy would restore the limit and the signal a second time, perhaps while another limit is
    // in force.
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldSignal_)(int) = SIG_DFL;
};

// A start-up that cannot write its journal applies nothing: the roster stays as the file has
// it, the old journal stays whole, and the report names the journal that could not be written.
// The next start that can write takes the changes, once.
TEST_F(JournalTest, ARecoveryThatCannotBeWrittenLeavesTheRosterAndTheOldJournal) {
    ASSERT_TRUE(WriteBytes(RosterPath(), "P=1 1 1 1 1\r\nQ=2 2 2 2 2\r\n"));
    const std::string old = dir_.File(".play.txt.journal-00000000000000ab");
    const std::string oldBytes =
        std::string(kJournalHeader) +
        JournalEntries(RosterChanges{{RosterChange::Kind::Remove, "P=1 1 1 1 1", {}}});
    ASSERT_TRUE(WriteBytes(old, oldBytes));
    {
        SessionFiles full = Start();
        RecoveryReport report;
        {
            // The limit holds for the whole process, so its block covers only the recovery; the
            // setup and the checks below write without it. Eight bytes are too few for the new
            // journal, so writing it fails.
            const ScopedFileSizeLimit limit(8);
            report = full.RecoverJournals();
        }
        ASSERT_TRUE(report.error);
        EXPECT_EQ(report.error->kind(), FileError::Kind::Write);
        EXPECT_TRUE(
            fs::path(report.error->path()).filename().string().starts_with(".play.txt.journal-"))
            << report.error->path();
        EXPECT_EQ(report.recovered, 0u);
        EXPECT_EQ(full.RosterList()->Text(), "P=1 1 1 1 1\r\nQ=2 2 2 2 2\r\n");
        EXPECT_EQ(ReadBytes(old), oldBytes);
        // The complete listing rules out a new journal cut short as well as a temporary file from
        // the failed write.
        EXPECT_EQ(test_support::NamesIn(dir_.Path()),
                  (std::set<std::string>{"play.txt", ".play.txt.journal-00000000000000ab"}))
            << "nothing half written is left";
        full.Release();
    }
    SessionFiles next = Start();
    const RecoveryReport report = next.RecoverJournals();
    EXPECT_FALSE(report.error);
    // The removal was not used up by the failed start: it is applied here for the first time, and
    // only then does the old journal go.
    EXPECT_EQ(report.recovered, 1u);
    EXPECT_EQ(next.RosterList()->Text(), "Q=2 2 2 2 2\r\n");
    EXPECT_FALSE(fs::exists(old));
}

#endif

// The crash points of a recovery, shown by what they leave: a start that took a journal over
// and was killed before the journal's name went (or after its close saved the roster, but
// before the journal went), once or twice in a row. The journal's changes are applied once.
struct TakenOverCase : test_support::NamedCase<TakenOverCase> {
    bool saved;       // the session that took the journal over saved the roster first
    int generations;  // how many starts in a row took it over and were killed so
};

class TakenOverTest : public JournalTest, public ::testing::WithParamInterface<TakenOverCase> {};

TEST_P(TakenOverTest, AJournalLeftBehindByItsTakerIsNotAppliedAgain) {
    // Two equal lines make a repeated removal visible: applied once it leaves one D, applied twice
    // it would leave none. A repeated store of E would not show, because a name already in the
    // list is not added again.
    ASSERT_TRUE(WriteBytes(RosterPath(), "D=1 1 1 1 1\r\nD=1 1 1 1 1\r\n"));
    const std::string old = dir_.File(".play.txt.journal-00000000000000ab");
    ASSERT_TRUE(WriteBytes(
        old, std::string(kJournalHeader) +
                 JournalEntries(RosterChanges{{RosterChange::Kind::Remove, "D=1 1 1 1 1", {}},
                                              {RosterChange::Kind::Store, "E=2 2 2 2 2", {}}})));
    // Every journal a killed start left, with its bytes: what the kill kept from going.
    std::vector<std::pair<std::string, std::string>> leftBehind;
    // Each round notes the journals present, lets a start take them over, and then writes them
    // back as if the kill had come before their removal. In a second round the first taker's own
    // journal is noted too, so the last start may find the same changes in several journals. The
    // oldest one is noted twice, which only writes the same bytes again.
    for (int generation = 0; generation < GetParam().generations; ++generation) {
        for (const std::string& name : Journals()) {
            leftBehind.emplace_back(dir_.File(name), ReadBytes(dir_.File(name)));
        }
        SessionFiles taker = Start();
        ASSERT_FALSE(taker.RecoverJournals().error);
        if (GetParam().saved) {
            ASSERT_TRUE(SavePending(taker).empty());
        }
        for (const auto& [path, bytes] : leftBehind) {
            ASSERT_TRUE(WriteBytes(path, bytes));
        }
    }  // killed
    SessionFiles next = Start();
    const RecoveryReport report = next.RecoverJournals();
    EXPECT_FALSE(report.error);
    // If a taker saved, the roster already contains both changes and nothing is left to recover.
    // Otherwise the removal and the store count once each, however many journals repeat them. The
    // roster must come out the same either way.
    EXPECT_EQ(report.recovered, GetParam().saved ? 0u : 2u);
    EXPECT_EQ(next.RosterList()->Text(), "D=1 1 1 1 1\r\nE=2 2 2 2 2\r\n");
    // Every journal left behind must be gone, even one whose changes were found to be applied
    // already.
    EXPECT_EQ(Journals(), std::set<std::string>{fs::path(next.JournalPath()).filename().string()});
}

INSTANTIATE_TEST_SUITE_P(Cases, TakenOverTest,
                         ::testing::Values(TakenOverCase{"KilledBeforeTheOldJournalWent", false, 1},
                                           TakenOverCase{"KilledTwiceSo", false, 2},
                                           TakenOverCase{"KilledAfterTheCloseSavedTheRoster", true,
                                                         1},
                                           TakenOverCase{"KilledTwiceAfterSaving", true, 2}),
                         test_support::RowName());

// --- The user's data folder ----------------------------------------------------------------------

// The environment of a user whose data folder lies under `base`, and that folder, as this
// system names them.
struct UserDataFolder {
    DataFolderFacts facts;
    fs::path folder;
};

// Fills in the one fact that decides the folder on this system, and states the folder expected
// from it. The last part of the path is capitalised on Windows and lower case elsewhere.
UserDataFolder UserDataFolderUnder(const std::string& base) {
    UserDataFolder user;
#ifdef _WIN32
    user.facts.appData = base;
    user.folder = fs::path(base) / "Tolvek";
#else
    user.facts.xdgDataHome = base;
    user.folder = fs::path(base) / "tolvek";
#endif
    return user;
}

bool SamePath(const fs::path& a, const fs::path& b) {
    // Compares the text of the paths after normalising it, so the files need not exist and mixed
    // separators make no difference on Windows. Links are not resolved.
    return a.lexically_normal() == b.lexically_normal();
}

// An installed program (its folder read-only and without data files) keeps its files in the
// user's data folder: nothing is created there at start-up, and the first journal entry and the
// first save create the folder, the user's own.
TEST_F(SessionFilesTest, AnInstalledProgramCreatesItsDataFolderOnTheFirstChange) {
    // Neither "home" nor ".data" exists yet, so the first write has to create the whole chain of
    // folders.
    const UserDataFolder user = UserDataFolderUnder(dir_.File("home/.data"));
    const DataFilePaths paths = DataFilePaths::For(Executable(), user.facts);
    ASSERT_TRUE(SamePath(paths.roster, user.folder / "play.txt")) << paths.roster;
    // The start-up steps are written out below because Start() constructs a session from the
    // executable alone, without these paths. RecoverJournals is among them, and it has to cope
    // with a folder that does not exist.
    SessionFiles files(Executable(), paths);
    for (const DataFile file : kEveryFile) {
        EXPECT_FALSE(files.Check(file));
    }
    Keep(files.LoadRoster());
    EXPECT_FALSE(files.RecoverJournals().error);
    EXPECT_FALSE(files.ReadSettings());
    Keep(files.LoadTemplate(kBuiltInTemplate));
    EXPECT_TRUE(reports_.empty());
    // Checks the topmost missing folder, so that even a partly created chain would be noticed.
    EXPECT_FALSE(fs::exists(dir_.File("home"))) << "nothing is created at start-up";

    files.RosterList()->Append("N=1 0 0 0 0");
    // The journal is the first thing written, so this call and not the save has to create the
    // folder.
    EXPECT_FALSE(files.JournalChanges());
    EXPECT_TRUE(SamePath(fs::path(files.JournalPath()).parent_path(), user.folder));
#ifndef _WIN32
    EXPECT_EQ(fs::status(user.folder).permissions(), fs::perms::owner_all);
#endif
    EXPECT_TRUE(SavePending(files).empty());
    // Only the new line is looked for, since the built-in players are written ahead of it.
    EXPECT_NE(ReadBytes((user.folder / "play.txt").string()).find("N=1 0 0 0 0\r\n"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(user.folder / "play.ini"));
    EXPECT_EQ(ReadBytes((user.folder / "playf.txt").string()), kBuiltInTemplate);
    EXPECT_FALSE(fs::exists(RosterPath()));
    EXPECT_FALSE(fs::exists(SettingsPath()));
    EXPECT_FALSE(fs::exists(TemplatePath()));
}

// The template editor may be the first to save.
TEST_F(SessionFilesTest, TheTemplateEditorsSaveCreatesTheDataFolder) {
    const UserDataFolder user = UserDataFolderUnder(dir_.File("home/.local/share"));
    SessionFiles files(Executable(), DataFilePaths::For(Executable(), user.facts));
    Keep(files.LoadRoster());
    Keep(files.LoadTemplate(kBuiltInTemplate));
    TStringList lines;
    lines.SetText("mine [name]\r\n");
    // No journal entry or save came before this, so ReplaceTemplate must create the missing
    // folders itself.
    files.ReplaceTemplate(lines);
    EXPECT_EQ(ReadBytes((user.folder / "playf.txt").string()), "mine [name]\r\n");
    EXPECT_FALSE(fs::exists(TemplatePath()));
}

}  // namespace
}  // namespace tolvek
