// Removing and replacing roster lines, and carrying those edits over to a roster file that
// changed on disk meanwhile.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "store/roster.h"
#include "store/roster_edits.h"
#include "support/cases.h"
#include "support/random_text.h"

namespace tolvek {
namespace {

using namespace std::string_literals;

// Checks edits to single roster lines, and the replay of a session's edits on a file that has
// changed since. The log names an edited line by its text and not by its index, so the replay can
// look for it in a roster where it stands elsewhere or is gone. MergeSession replays one roster's
// log on another, and ReplayChanges applies a given list of changes. The random tests compare a
// replay of many changes at once with one change at a time, either through ReplayChanges itself or
// through the model PlainReplay. The small helpers build the log entries.
RosterChange Stored(std::string line) {
    return {RosterChange::Kind::Store, std::move(line), {}};
}
// The third member stays empty, as a removal writes no text.
RosterChange Removed(std::string line) {
    return {RosterChange::Kind::Remove, std::move(line), {}};
}
RosterChange Replaced(std::string line, std::string replacement) {
    return {RosterChange::Kind::Replace, std::move(line), std::move(replacement)};
}

// --- Remove and Replace -----------------------------------------------------------------------

struct LineEditCase : test_support::NamedCase<LineEditCase> {
    std::string file;                        // loaded as a file is
    std::vector<std::string> appended;       // stored in the session
    std::size_t index;                       // the line edited
    std::optional<std::string> replacement;  // none removes it
    std::string text;                        // Text() afterwards
    std::vector<RosterChange> changes;       // Changes() afterwards
};

class LineEditTest : public ::testing::TestWithParam<LineEditCase> {};

TEST_P(LineEditTest, ChangesOnlyThatLine) {
    const LineEditCase& row = GetParam();
    Roster roster;
    roster.Load(row.file);
    for (const std::string& line : row.appended) {
        roster.Append(line);
    }
    if (row.replacement) {
        roster.Replace(row.index, *row.replacement);
    } else {
        roster.Remove(row.index);
    }
    // An edited roster is written with CR LF after each line, whatever the file had: the row read
    // with lone line feeds ends as "x\r\nfree text\r\n", where the last line gains an ending too.
    EXPECT_EQ(roster.Text(), row.text);
    // The log keeps the edits in the order they were made and does not fold them: storing N and
    // then removing it leaves both entries. Loaded lines are not logged.
    EXPECT_EQ(roster.Changes().Copies(), row.changes);
}

// Indexes run on from the loaded lines into the appended ones: index 1 is the last loaded line in
// RemoveTheLastRead and the first appended one in RemoveAStoredOne. In the NUL row the zero byte
// ends the text of line B, and the bytes from it onward must still be written, after the last
// line. The s suffix is needed there, as a plain literal would be cut at its zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineEditTest,
    ::testing::Values(
        LineEditCase{"RemoveTheFirst",
                     "A=1 1 1 1 1\r\nB=2 2 2 2 2\r\nC=3 3 3 3 3\r\n",
                     {},
                     0,
                     std::nullopt,
                     "B=2 2 2 2 2\r\nC=3 3 3 3 3\r\n",
                     {Removed("A=1 1 1 1 1")}},
        LineEditCase{"RemoveTheLastRead",
                     "A=1 1 1 1 1\r\nB=2 2 2 2 2\r\n",
                     {"N=1 0 0 0 0"},
                     1,
                     std::nullopt,
                     "A=1 1 1 1 1\r\nN=1 0 0 0 0\r\n",
                     {Stored("N=1 0 0 0 0"), Removed("B=2 2 2 2 2")}},
        LineEditCase{"RemoveAStoredOne",
                     "A=1 1 1 1 1\r\n",
                     {"N=1 0 0 0 0", "M=1 0 0 0 0"},
                     1,
                     std::nullopt,
                     "A=1 1 1 1 1\r\nM=1 0 0 0 0\r\n",
                     {Stored("N=1 0 0 0 0"), Stored("M=1 0 0 0 0"), Removed("N=1 0 0 0 0")}},
        LineEditCase{"RemoveFromAFileWithLoneLineFeeds",
                     "x\nA=1 1 1 1 1\nfree text",
                     {},
                     1,
                     std::nullopt,
                     "x\r\nfree text\r\n",
                     {Removed("A=1 1 1 1 1")}},
        LineEditCase{"RemoveKeepsWhatFollowsANul",
                     "A=1 1 1 1 1\r\nB=2\0rest\r\n"s,
                     {},
                     0,
                     std::nullopt,
                     "B=2\r\n\0rest\r\n"s,
                     {Removed("A=1 1 1 1 1")}},
        LineEditCase{"ReplaceLonger",
                     "A=1 1 1 1 1\r\nB=2 2 2 2 2\r\n",
                     {},
                     0,
                     "A=5 100 200 300 400",
                     "A=5 100 200 300 400\r\nB=2 2 2 2 2\r\n",
                     {Replaced("A=1 1 1 1 1", "A=5 100 200 300 400")}},
        LineEditCase{"ReplaceShorter",
                     "A=1 10 10 10 10\r\nB=2 2 2 2 2\r\nC=3\r\n",
                     {},
                     1,
                     "B=1 0 0 0 0",
                     "A=1 10 10 10 10\r\nB=1 0 0 0 0\r\nC=3\r\n",
                     {Replaced("B=2 2 2 2 2", "B=1 0 0 0 0")}},
        LineEditCase{"ReplaceAStoredOne",
                     "A=1 1 1 1 1\r\n",
                     {"N=1 0 0 0 0"},
                     1,
                     "N=2 5 5 5 5",
                     "A=1 1 1 1 1\r\nN=2 5 5 5 5\r\n",
                     {Stored("N=1 0 0 0 0"), Replaced("N=1 0 0 0 0", "N=2 5 5 5 5")}}),
    test_support::RowName());

// Mixes replacements that change a line's length with a removal that moves the lines after it, so
// a position kept from before an edit would read the wrong text.
TEST(LineEditTest, TheLinesAfterAnEditAreStillReadWhole) {
    Roster roster;
    roster.Load("A=1 1 1 1 1\r\nB=2 2 2 2 2\r\nC=3 3 3 3 3\r\nD=4\r\n");
    roster.Replace(1, "B=5 50 50 50 50");
    roster.Remove(0);
    roster.Replace(2, "D=1 1 1 1 1");
    EXPECT_EQ(roster.Lines().Lines(),
              (std::vector<std::string>{"B=5 50 50 50 50", "C=3 3 3 3 3", "D=1 1 1 1 1"}));
    // The lookup must follow the moves as well: C went from 2 to 1, A is gone, and D is found
    // under its new text.
    EXPECT_EQ(roster.Find("C"), 1u);
    EXPECT_EQ(roster.Find("A"), std::nullopt);
    EXPECT_EQ(roster.Find("D"), 2u);
}

// After any mix of removals, replacements and appends, the hashed lookup must agree with a
// plain scan of the lines.
TEST(LineEditTest, LookupAgreesWithAScanAfterRandomEdits) {
    // So few characters make equal names and stray equals signs common. 0x83 followed by a
    // backslash is one double-byte character, which a lookup that goes byte by byte could split.
    test_support::RandomText randomText(4242, "ab=\x83\\ ");
    for (int round = 0; round < 50; ++round) {
        std::string file;
        for (int i = 0; i < 30; ++i) {
            file += randomText(5) + "\r\n";
        }
        Roster roster;
        roster.Load(file);
        // Taken from the roster as loaded, so that the comparison below tests the edits and not
        // the reading of the file.
        std::vector<std::string> expected = roster.Lines().Lines();
        for (int step = 0; step < 40; ++step) {
            const int what = static_cast<int>(randomText.Below(3));
            // An empty roster has no line to remove or replace, so the step appends whatever was
            // drawn, and no index is drawn from an empty range.
            if (what == 0 || expected.empty()) {
                const std::string line = randomText(5);
                roster.Append(line);
                expected.push_back(line);
            } else {
                const std::size_t index = randomText.Below(expected.size());
                if (what == 1) {
                    roster.Remove(index);
                    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(index));
                } else {
                    const std::string line = randomText(5);
                    roster.Replace(index, line);
                    expected[index] = line;
                }
            }
            // Checked after each step, so a failure points at the edit that caused it and the
            // lookup is used between edits, not just once after the last.
            ASSERT_EQ(roster.Lines().Lines(), expected);
            // The name may belong to no line; then both sides must give none.
            const std::string name = randomText(3);
            ASSERT_EQ(roster.Find(name), test_support::FirstLineNamed(expected, name))
                << "name '" << name << "'";
        }
    }
}

// --- Carrying edits over to a file changed meanwhile -------------------------------------------

struct MergeCase : test_support::NamedCase<MergeCase> {
    std::string read;                 // the file when the session read it
    std::vector<std::string> script;  // "-N" removes line N, "=N text" replaces, "+text" stores
    std::string disk;                 // the file at close
    std::string merged;               // what the close writes
};

class EditMergeTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(EditMergeTest, AppliesTheSessionsEditsToTheFilesLines) {
    const MergeCase& row = GetParam();
    Roster session;
    session.Load(row.read);
    // Line numbers count from 0 in the session's roster as the earlier steps left it. On A, A, B,
    // A the steps "-0", "-2", "-0" remove the first A, then the last of A, B, A, then the first of
    // A, B. The log holds three removals of A=1, which take the first three of the four on disk.
    for (const std::string& step : row.script) {
        if (step[0] == '-') {
            session.Remove(std::stoul(step.substr(1)));
        } else if (step[0] == '=') {
            // The number ends at the first blank, and the text after it may hold more. In "=1 B=5
            // 7 7 7 7" the blank is at 2, so substr(1, 1) is the number 1 and the line starts at
            // 3.
            const std::size_t blank = step.find(' ');
            session.Replace(std::stoul(step.substr(1, blank - 1)), step.substr(blank + 1));
        } else {
            session.Append(step.substr(1));
        }
    }
    Roster file;
    file.Load(row.disk);
    // Changes the first roster and takes the edits from the second. Lines that only the disk
    // holds, such as T=3, must stay.
    MergeSession(file, session);
    EXPECT_EQ(file.Text(), row.merged);
}

// An edit goes to the first line on disk whose whole text equals the line edited. If there is
// none, a removal does nothing, while an overwrite stores its replacement at the end, unless the
// disk has a line of that name. So the overwrite to A=5 7 7 7 7 gives way to A=2 8 8 8 8 on disk,
// but is appended where no A is left. Edits to a line the session itself stored work because the
// store is replayed before them.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditMergeTest,
    ::testing::Values(MergeCase{"RemovalOfALineTheFileStillHolds",
                                "A=1 1 1 1 1\r\nB=2 2 2 2 2\r\n",
                                {"-0"},
                                "T=3 3 3 3 3\r\nA=1 1 1 1 1\r\nB=2 2 2 2 2\r\n",
                                "T=3 3 3 3 3\r\nB=2 2 2 2 2\r\n"},
                      MergeCase{"RemovalOfALineChangedOnDiskKeepsTheDisksVersion",
                                "A=1 1 1 1 1\r\n",
                                {"-0"},
                                "A=4 9 9 9 9\r\n",
                                "A=4 9 9 9 9\r\n"},
                      MergeCase{"RemovalOfALineGoneFromDisk",
                                "A=1 1 1 1 1\r\nB=2 2 2 2 2\r\n",
                                {"-0"},
                                "B=2 2 2 2 2\r\n",
                                "B=2 2 2 2 2\r\n"},
                      MergeCase{"RemovalTakesTheFirstIdenticalLine",
                                "A=1 1 1 1 1\r\nX\r\nA=1 1 1 1 1\r\n",
                                {"-0"},
                                "X\r\nA=1 1 1 1 1\r\nA=1 1 1 1 1\r\n",
                                "X\r\nA=1 1 1 1 1\r\n"},
                      MergeCase{"RemovalTakesTheFirstIdenticalLineWhenOthersStandBetween",
                                "A=1 1 1 1 1\r\nX\r\nA=1 1 1 1 1\r\n",
                                {"-0"},
                                "A=1 1 1 1 1\r\nX\r\nA=1 1 1 1 1\r\nT=3\r\n",
                                "X\r\nA=1 1 1 1 1\r\nT=3\r\n"},
                      MergeCase{"OverwriteTakesTheFirstIdenticalLineWhenOthersStandBetween",
                                "A=1 1 1 1 1\r\nX\r\nA=1 1 1 1 1\r\n",
                                {"=0 A=2 2 2 2 2"},
                                "A=1 1 1 1 1\r\nX\r\nA=1 1 1 1 1\r\nT=3\r\n",
                                "A=2 2 2 2 2\r\nX\r\nA=1 1 1 1 1\r\nT=3\r\n"},
                      MergeCase{"OverwriteFindsTheIdenticalLineBehindAnotherOfItsName",
                                "A=1 1 1 1 1\r\nA=2 2 2 2 2\r\n",
                                {"=1 A=7 7 7 7 7"},
                                "A=0 0 0 0 0\r\nT=3\r\nA=2 2 2 2 2\r\n",
                                "A=0 0 0 0 0\r\nT=3\r\nA=7 7 7 7 7\r\n"},
                      MergeCase{"RemovalOfALineWithoutEquals",
                                "X\r\nA=1 1 1 1 1\r\n",
                                {"-0"},
                                "A=1 1 1 1 1\r\nX\r\n",
                                "A=1 1 1 1 1\r\n"},
                      MergeCase{"ARemovedPlayerStoredAgainKeepsTheNewLine",
                                "A=1 1 1 1 1\r\nB=2 2 2 2 2\r\n",
                                {"-0", "+A=5 9 9 9 9"},
                                "T=3\r\nA=1 1 1 1 1\r\nB=2 2 2 2 2\r\n",
                                "T=3\r\nB=2 2 2 2 2\r\nA=5 9 9 9 9\r\n"},
                      MergeCase{"OverwriteKeepsThePlaceOnDisk",
                                "A=1 1 1 1 1\r\nB=2 2 2 2 2\r\n",
                                {"=1 B=5 7 7 7 7"},
                                "B=2 2 2 2 2\r\nT=3 3 3 3 3\r\n",
                                "B=5 7 7 7 7\r\nT=3 3 3 3 3\r\n"},
                      MergeCase{"OverwriteOfALineChangedOnDiskKeepsTheDisksVersion",
                                "A=1 1 1 1 1\r\n",
                                {"=0 A=5 7 7 7 7"},
                                "A=2 8 8 8 8\r\n",
                                "A=2 8 8 8 8\r\n"},
                      MergeCase{"OverwriteOfAPlayerGoneFromDiskIsAppended",
                                "A=1 1 1 1 1\r\nB=2 2 2 2 2\r\n",
                                {"=0 A=5 7 7 7 7"},
                                "B=2 2 2 2 2\r\n",
                                "B=2 2 2 2 2\r\nA=5 7 7 7 7\r\n"},
                      MergeCase{"OverwriteThenRemoval",
                                "A=1 1 1 1 1\r\nB=2 2 2 2 2\r\n",
                                {"=0 A=5 7 7 7 7", "-0"},
                                "T=3\r\nA=1 1 1 1 1\r\nB=2 2 2 2 2\r\n",
                                "T=3\r\nB=2 2 2 2 2\r\n"},
                      MergeCase{"TwoOverwritesOfOneLine",
                                "A=1 1 1 1 1\r\n",
                                {"=0 A=2 2 2 2 2", "=0 A=3 3 3 3 3"},
                                "A=1 1 1 1 1\r\nT=3\r\n",
                                "A=3 3 3 3 3\r\nT=3\r\n"},
                      MergeCase{"AStoredPlayerRemovedAgainIsNotAdded",
                                "A=1 1 1 1 1\r\n",
                                {"+N=1 0 0 0 0", "-1"},
                                "A=1 1 1 1 1\r\nT=3\r\n",
                                "A=1 1 1 1 1\r\nT=3\r\n"},
                      MergeCase{"AStoredPlayerOverwrittenIsAddedAsOverwritten",
                                "A=1 1 1 1 1\r\n",
                                {"+N=1 0 0 0 0", "=1 N=3 4 4 4 4"},
                                "T=3\r\n",
                                "T=3\r\nN=3 4 4 4 4\r\n"},
                      MergeCase{"RemovalsOfIdenticalLinesTakeThemInTurn",
                                "A=1\r\nA=1\r\nB=2\r\nA=1\r\n",
                                {"-0", "-2", "-0"},
                                "A=1\r\nT=3\r\nA=1\r\nA=1\r\nA=1\r\n",
                                "T=3\r\nA=1\r\n"},
                      MergeCase{"MoreRemovalsOfALineThanTheFileHolds",
                                "A=1\r\nA=1\r\nB=2\r\n",
                                {"-0", "-0"},
                                "B=2\r\nA=1\r\n",
                                "B=2\r\n"},
                      MergeCase{"NothingAfterANulOnDiskIsLost",
                                "A=1 1 1 1 1\r\nB=2 2 2 2 2\r\n",
                                {"-1"},
                                "A=1 1 1 1 1\r\nB=2 2 2 2 2\r\n\0C=3\r\n"s,
                                "A=1 1 1 1 1\r\n\0C=3\r\n"s}),
    test_support::RowName());

// Overwrites are replayed together where they do not depend on one another. Whatever the
// overwrites (lines that repeat, overwrites that write what a later one looks for, lines the
// file no longer holds), replaying them all at once must end as replaying them one at a time.
TEST(EditMergeTest, OverwritesReplayedTogetherEndAsReplayedOneByOne) {
    // With four characters to draw from, short texts often come out equal, which the dependent
    // cases need.
    test_support::RandomText randomText(9090, "ab=1");
    for (int round = 0; round < 300; ++round) {
        TStringList lines;
        for (int i = 0; i < 12; ++i) {
            lines.Add(randomText(4));
        }
        std::vector<RosterChange> overwrites;
        for (int i = 0; i < 8; ++i) {
            // About one change in six is a store. It stands between overwrites and may add the
            // very line or name that a later one looks for. Removals are left to the test with
            // PlainReplay, which remembers skipped stores from one change to the next.
            const RosterChange::Kind kind =
                randomText.Below(6) == 0 ? RosterChange::Kind::Store : RosterChange::Kind::Replace;
            // Mostly a line the file holds, so that most overwrites meet one.
            std::string line =
                randomText.Below(4) == 0 ? randomText(4) : lines.Lines()[randomText.Below(12)];
            overwrites.push_back(
                {kind, std::move(line), kind == RosterChange::Kind::Replace ? randomText(4) : ""});
        }
        Roster together;
        together.Assign(lines);
        ReplayChanges(together, RosterChanges(overwrites));
        Roster oneByOne;
        oneByOne.Assign(lines);
        // Each call gets a list of one change, so there is nothing to take together, and the
        // result can serve as the reference.
        for (const RosterChange& change : overwrites) {
            ReplayChanges(oneByOne, RosterChanges{change});
        }
        ASSERT_EQ(together.Lines().Lines(), oneByOne.Lines().Lines()) << "round " << round;
        // Equal lines are not enough: the log must also tell the same edits in the same order,
        // since a log is what a merge replays.
        ASSERT_EQ(together.Changes().Copies(), oneByOne.Changes().Copies()) << "round " << round;
        const std::string name = randomText(2);
        // Asks for a name as well, because a lookup that fell behind the lines would not show in
        // the comparisons above.
        ASSERT_EQ(together.Find(name), oneByOne.Find(name)) << "round " << round;
    }
}

// The replay's rules applied one change at a time to a plain list of lines, and the log of what
// each change did: the reference for the replay, which takes runs of removals and of
// overwrites in one pass.
class PlainReplay {
public:
    // Takes the lines by value, so the model shares nothing with the roster it is compared with.
    explicit PlainReplay(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    // The order of the branches is part of the rules. A removal first settles a skipped store of
    // the same line, even if an identical line is there to erase. Only then does a missing line
    // count: its removal does nothing, and its overwrite falls back to a store. What remains
    // erases or rewrites the first identical line.
    void Apply(const RosterChange& change) {
        using Kind = RosterChange::Kind;
        // Found before any branch changes lines_. The branches that may append do not use the
        // iterator afterwards, as push_back can invalidate it.
        const auto identical = std::find(lines_.begin(), lines_.end(), change.line);
        if (change.kind == Kind::Store) {
            if (!StoreIfNew(change.line)) {
                // Counted by the whole line, since a removal names a line and not a player. If the
                // file holds A=1, a store of A=1 is skipped and the count becomes 1. The next
                // removal of A=1 brings it back to 0 and leaves the file's line alone; a second
                // one erases that line.
                ++skippedStores_[change.line];
            }
        } else if (change.kind == Kind::Remove && skippedStores_[change.line] > 0) {
            --skippedStores_[change.line];  // it removes the store that never reached the file
        } else if (identical == lines_.end()) {
            if (change.kind == Kind::Replace) {
                // A replacement turned away here is not counted in skippedStores_, so a later
                // removal of that text looks for a real line.
                StoreIfNew(change.replacement);
            }
        } else if (change.kind == Kind::Remove) {
            lines_.erase(identical);
            // Logged only when a line was really erased; a removal that found nothing leaves no
            // entry.
            log_.push_back(Removed(change.line));
        } else {
            *identical = change.replacement;
            // Logged even if the replacement equals the line, as the two are not compared.
            log_.push_back(Replaced(change.line, change.replacement));
        }
    }
    const std::vector<std::string>& Lines() const { return lines_; }
    const std::vector<RosterChange>& Log() const { return log_; }

private:
    // Returns whether the line was added; Apply counts a refused store but ignores a refused
    // replacement.
    bool StoreIfNew(const std::string& line) {
        // Names are compared, not whole lines: where A=1 stands, A=9 is refused.
        if (test_support::FirstLineNamed(lines_, StoredName(line))) {
            return false;
        }
        lines_.push_back(line);
        log_.push_back(Stored(line));
        return true;
    }
    std::vector<std::string> lines_;
    std::vector<RosterChange> log_;
    // operator[] creates a missing count as 0, so Apply can ask about a line that was never
    // skipped.
    std::map<std::string, std::size_t> skippedStores_;
};

// Runs of removals, with lines that repeat in the file and in the removals, removals of lines
// the file does not hold or holds fewer times than they are removed, between stores and
// overwrites: the replay must end as the plain one-at-a-time replay does, line for line and
// change for change.
TEST(EditMergeTest, RemovalsReplayedTogetherEndAsReplayedOneByOne) {
    test_support::RandomText randomText(7171, "ab=1");
    using Kind = RosterChange::Kind;
    for (int round = 0; round < 500; ++round) {
        // A few texts that the file and the changes share, so that lines repeat.
        std::vector<std::string> common;
        for (int i = 0; i < 5; ++i) {
            common.push_back(randomText(3));
        }
        const auto someLine = [&] {
            // About one pick in five is a fresh text, which the file may well not hold; the others
            // come from the five shared ones.
            return randomText.Below(5) == 0 ? randomText(3) : common[randomText.Below(5)];
        };
        TStringList lines;
        for (int i = 0; i < 14; ++i) {
            lines.Add(someLine());
        }
        std::vector<RosterChange> changes;
        for (int i = 0; i < 16; ++i) {
            const std::size_t what = randomText.Below(8);
            // Six of the eight values give a removal, so removals mostly come in runs, broken now
            // and then by a store or an overwrite.
            const Kind kind = what == 0 ? Kind::Store : what == 1 ? Kind::Replace : Kind::Remove;
            // Braces evaluate their members from left to right, so the random draws come in a
            // fixed order.
            changes.push_back({kind, someLine(), kind == Kind::Replace ? someLine() : ""});
        }
        Roster roster;
        roster.Assign(lines);
        ReplayChanges(roster, RosterChanges(changes));
        // Starts from the same lines as the roster, before any change.
        PlainReplay plain(lines.Lines());
        for (const RosterChange& change : changes) {
            plain.Apply(change);
        }
        ASSERT_EQ(roster.Lines().Lines(), plain.Lines()) << "round " << round;
        // Removals taken in one pass must still be logged in the order they were given, not in the
        // order in which their lines stand in the file.
        ASSERT_EQ(roster.Changes().Copies(), plain.Log()) << "round " << round;
        // The shared texts serve as names here, whether or not a line has such a name.
        for (const std::string& name : common) {
            ASSERT_EQ(roster.Find(name), test_support::FirstLineNamed(plain.Lines(), name))
                << "round " << round << ", name '" << name << "'";
        }
    }
}

// ForgetChanges empties the log and keeps the lines. Without that call the merge would replay the
// removal of A and take the file's only A line, leaving just T=3; with an empty log the file stays
// as it was read.
TEST(EditMergeTest, ForgottenEditsAreNotAppliedAgain) {
    Roster session;
    session.Load("A=1 1 1 1 1\r\nA=1 1 1 1 1\r\n");
    session.Remove(0);
    session.ForgetChanges();  // saved: the file holds one line A now
    Roster file;
    file.Load("A=1 1 1 1 1\r\nT=3\r\n");
    MergeSession(file, session);
    EXPECT_EQ(file.Text(), "A=1 1 1 1 1\r\nT=3\r\n");
}

}  // namespace
}  // namespace tolvek
