// Putting lines back into the roster at a given place: what an undone removal does, how the
// journal keeps it, and how a replay or a merge with another copy's file carries it over.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "store/roster.h"
#include "store/roster_edits.h"
#include "store/roster_journal.h"
#include "support/cases.h"
#include "support/random_text.h"

namespace tolvek {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// --- Insert -----------------------------------------------------------------------------------

struct InsertCase : test_support::NamedCase<InsertCase> {
    std::string file;     // loaded as a file is
    Lines appended;       // stored in the session first
    // Valid from 0 up to and including the number of lines, counted over the loaded and the stored
    // lines together. The count itself means the end.
    std::size_t index;    // where the line goes
    std::string line;
    Lines lines;          // the lines afterwards
    std::string lookup;   // a name to look up afterwards
    // The place of the first line with that name once the insert is done, so it already counts the
    // new line.
    std::optional<std::size_t> found;
};

class InsertTest : public ::testing::TestWithParam<InsertCase> {};

// Checks three things after one insert: the order of the lines, the lookup by name, and the change
// recorded for a journal or a merge. The lookup is asked for one name per case, chosen because the
// insert moves it or competes for it.
TEST_P(InsertTest, PutsTheLineInItsPlaceAndTheLookupFollows) {
    const InsertCase& row = GetParam();
    Roster roster;
    roster.Load(row.file);
    for (const std::string& line : row.appended) {
        roster.Append(line);
    }
    // Taken after the appends, so that the count below covers the insert alone.
    const std::size_t changesBefore = roster.Changes().size();
    roster.Insert(row.index, row.line);
    EXPECT_EQ(roster.Lines().Lines(), row.lines);
    EXPECT_EQ(roster.Find(row.lookup), row.found);
    // Stops the test here on a wrong count, since the next check reads the last change and needs
    // one to be there.
    ASSERT_EQ(roster.Changes().size(), changesBefore + 1);
    EXPECT_EQ(roster.Changes().Copies().back(),
              (RosterChange{RosterChange::Kind::Insert, row.line, {}, row.index}));
}

// A name belongs to its first line. With A=1, B=2 and B=9 put in at 1, B is found at 1; with B=2,
// A=1 and B=9 put in at 1, B stays at 0. Other names only shift: C=3 put in at 0 moves B from 1 to
// 2. The two cases with appended lines insert at the border between read and stored lines, and
// among the stored ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsertTest,
    ::testing::Values(
        InsertCase{"BeforeASameNamedLineTakesItsName", "A=1\r\nB=2\r\n", {}, 1, "B=9",
                   {"A=1", "B=9", "B=2"}, "B", 1},
        InsertCase{"AfterASameNamedLineLeavesTheName", "B=2\r\nA=1\r\n", {}, 1, "B=9",
                   {"B=2", "B=9", "A=1"}, "B", 0},
        InsertCase{"AtTheStartMovesEveryNameDown", "A=1\r\nB=2\r\n", {}, 0, "C=3",
                   {"C=3", "A=1", "B=2"}, "B", 2},
        InsertCase{"AtTheEnd", "A=1\r\n", {}, 1, "C=3", {"A=1", "C=3"}, "C", 1},
        InsertCase{"BetweenTheReadAndTheStoredLines", "A=1\r\n", {"N=1"}, 1, "C=3",
                   {"A=1", "C=3", "N=1"}, "N", 2},
        InsertCase{"AmongTheStoredLines", "A=1\r\n", {"N=1", "M=1"}, 2, "N=7",
                   {"A=1", "N=1", "N=7", "M=1"}, "M", 3},
        InsertCase{"ALineWithoutANameMovesTheOthers", "A=1\r\nB=2\r\n", {}, 0, "free text",
                   {"free text", "A=1", "B=2"}, "A", 1}),
    test_support::RowName());

TEST(InsertTest, PuttingLinesPastTheEndOrOutOfOrderIsRefused) {
    Roster roster;
    roster.Load("A=1\r\n");
    // With one line loaded, 0 and 1 are the places allowed; 2 would leave a gap.
    const Roster::Insertion pastTheEnd[] = {{2, "B=2"}};
    EXPECT_THROW(roster.InsertAll(pastTheEnd), std::invalid_argument);
    // Index 1 is valid by itself here, so only the step back to 0 can cause the refusal.
    const Roster::Insertion outOfOrder[] = {{1, "B=2"}, {0, "C=3"}};
    EXPECT_THROW(roster.InsertAll(outOfOrder), std::invalid_argument);
    // The first entry of the second batch could have been placed, yet the roster still has its one
    // line: a batch is refused as a whole, before anything is inserted.
    EXPECT_EQ(roster.Lines().Lines(), (Lines{"A=1"}));
}

// Many lines at once land where one insert after another would put them, and the lookup
// agrees with a scan of the lines.
TEST(InsertTest, AllAtOnceIsOneInsertAfterAnother) {
    // Few characters and short lines make equal names frequent, which puts the rule of the first
    // line to the test. The set has "=" but no line break, so each text stays one line, with or
    // without a name.
    test_support::RandomText randomText(3535, "ab=\x83\\ ");
    for (int round = 0; round < 60; ++round) {
        std::string file;
        for (int i = 0; i < 20; ++i) {
            file += randomText(4) + "\r\n";
        }
        Roster together, oneByOne;
        together.Load(file);
        oneByOne.Load(file);
        // Gives both rosters stored lines behind the 20 read ones, so that inserts can fall in
        // either part or on the border.
        for (int i = 0; i < 5; ++i) {
            const std::string line = randomText(4);
            together.Append(line);
            oneByOne.Append(line);
        }
        std::vector<Roster::Insertion> insertions;
        // Sized once and alive until InsertAll returns, so the texts stay where they are whether
        // or not an insertion copies them.
        std::vector<std::string> texts(8);
        std::size_t index = 0;
        for (std::string& text : texts) {
            // The index counts the lines already put in before it, as InsertAll expects. A step of
            // 0 puts the line directly behind the previous one.
            index += randomText.Below(5);
            // An index equal to the count is still allowed and appends. The limit can be passed
            // from the seventh line on: its index can reach 34 while the roster has 25 + 6 = 31
            // lines.
            if (index > oneByOne.Count()) {
                break;
            }
            text = randomText(4);
            insertions.push_back({index, text});
            oneByOne.Insert(index, text);
            // Steps over the line just placed, which keeps the indexes strictly rising.
            ++index;
        }
        together.InsertAll(insertions);
        const Lines lines = oneByOne.Lines().Lines();
        ASSERT_EQ(together.Lines().Lines(), lines) << "round " << round;
        EXPECT_EQ(together.Text(), oneByOne.Text());
        // A batch records the same single inserts, with the same indexes, so the journal and the
        // merge need not know how the lines were put in.
        EXPECT_EQ(together.Changes().Copies(), oneByOne.Changes().Copies());
        for (const std::string& line : lines) {
            // Without a "=" the search gives npos and the whole line becomes the name looked up.
            // Both rosters must then agree with the plain scan, also when that finds nothing.
            const std::string name = line.substr(0, line.find('='));
            EXPECT_EQ(together.Find(name), test_support::FirstLineNamed(lines, name));
            EXPECT_EQ(oneByOne.Find(name), test_support::FirstLineNamed(lines, name));
        }
    }
}

// --- Taking changes back byte for byte ---------------------------------------------------------

struct TakeBackCase : test_support::NamedCase<TakeBackCase> {
    std::string file;
};

class TakeBackTest : public ::testing::TestWithParam<TakeBackCase> {};

// Removing every line and putting each back, and overwriting a line and writing its old text
// back, leave the text a load gave: the text a close writes.
TEST_P(TakeBackTest, PuttingBackWhatChangedGivesTheLoadedText) {
    Roster roster;
    roster.Load(GetParam().file);
    // The comparison is with the text after loading, not with the bytes of the file, because a
    // load may already bring line breaks into the saved form.
    const std::string loaded = roster.Text();
    // A copy, since the roster's own lines change below while their old texts are still needed.
    const Lines lines = roster.Lines().Lines();
    roster.Append("N=1 2 3 4 5");
    // The line just appended is the last one, whatever number of lines the case loads.
    roster.Remove(roster.Count() - 1);
    roster.Replace(0, "X=1");
    roster.Replace(0, lines[0]);
    std::vector<std::size_t> all(lines.size());
    std::vector<Roster::Insertion> back;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        all[i] = i;
        back.push_back({i, lines[i]});
    }
    // Empties the roster, so that the batch insert has to rebuild it from no lines at all.
    roster.RemoveAll(all);
    roster.InsertAll(back);
    EXPECT_EQ(roster.Text(), loaded);
    // Needs at least two lines in every case. It repeats the round trip with the single calls, on
    // lines that were put back rather than loaded.
    roster.Remove(1);
    roster.Insert(1, lines[1]);
    EXPECT_EQ(roster.Text(), loaded);
}

// The last case needs the s suffix: it keeps the length of the literal, while a conversion from a
// plain literal would end the file at the NUL after C.
INSTANTIATE_TEST_SUITE_P(
    Cases, TakeBackTest,
    ::testing::Values(TakeBackCase{"SavedForm", "A=1\r\nB=2\r\nC=3\r\n"},
                      // A load reads such a file as if it ended with CR LF: its text does.
                      TakeBackCase{"WithoutTheLastLineBreak", "A=1\r\nB=2\r\nC=3"},
                      TakeBackCase{"LoneLineFeeds", "A=1\nB=2\n\nC=3\n"},
                      TakeBackCase{"ANulAndAnUnreadRest", "A=1\r\nB=2\r\nC\0rest\r\nD=4"s}),
    test_support::RowName());

// --- The journal ------------------------------------------------------------------------------

TEST(InsertJournalTest, AnInsertComesBackWithItsPlace) {
    // The large index does not fit in 32 bits, so a narrowed position would come back changed. The
    // store behind it shows that reading resumes at the right byte after a position.
    RosterChanges changes{{RosterChange::Kind::Remove, "A=1", {}},
                          {RosterChange::Kind::Insert, "A=1", {}, 0},
                          {RosterChange::Kind::Insert, "B\x83\\=2", {}, 12345678901},
                          {RosterChange::Kind::Store, "C=3", {}}};
    const std::string journal = std::string(kJournalHeader) + JournalEntries(changes);
    const JournalContents read = ReadJournal(journal);
    EXPECT_EQ(read.changes.Copies(), changes.Copies());
    EXPECT_EQ(read.wholeUpTo, journal.size());
}

// The position stands directly behind the text, so the entry ends in "A=125" and a line break. Cut
// after the 2, it must not pass for an insert at 2.
TEST(InsertJournalTest, AnInsertCutShortIsNeverTakenForAChange) {
    const RosterChanges changes{{RosterChange::Kind::Store, "A=1", {}},
                                {RosterChange::Kind::Insert, "A=1", {}, 25}};
    const std::string journal = std::string(kJournalHeader) + JournalEntries(changes);
    // The first line break found ends the first entry, because its text has none; the 2 steps over
    // CR LF.
    const std::size_t firstEnd = kJournalHeader.size() + JournalEntries(changes).find("\r\n") + 2;
    // Runs from no byte of the second entry up to all but its last one. Even a missing final line
    // feed makes the entry incomplete.
    for (std::size_t size = firstEnd; size < journal.size(); ++size) {
        const JournalContents read = ReadJournal(std::string_view(journal).substr(0, size));
        ASSERT_EQ(read.changes.size(), 1u) << size;
        EXPECT_EQ(read.wholeUpTo, firstEnd);
    }
}

// Zero-padded, non-numeric, empty, negative and blank-trailed positions are each refused, though
// the lengths and the checksum are right.
TEST(InsertJournalTest, APositionInAnyOtherFormIsDamage) {
    for (const std::string_view position : {"01", "x", "", "-1", "1 "}) {
        // The entry as a writer would make it, checksum and all, but with this position.
        std::string entry = "insert 3 " + std::to_string(position.size()) + " ";
        // The second argument carries the checksum on, so it runs over the fields, the text and
        // the position in that order. For "01" that is "insert 3 2 ", then "A=1", then "01"; the
        // colon and the line break are left out.
        const std::uint32_t crc = Crc32(position, Crc32("A=1", Crc32(entry)));
        // Eight hex digits and the terminating NUL. The padding to eight matters: a shorter
        // checksum would be damage by itself and hide what is tested.
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", crc);
        entry += std::string(hex) + ":A=1" + std::string(position) + "\r\n";
        const JournalContents read = ReadJournal(std::string(kJournalHeader) + entry);
        EXPECT_TRUE(read.changes.empty()) << position;
    }
}

// --- Replay and merge -------------------------------------------------------------------------

// The session's changes, replayed on the file it read (a crash's recovery, or a close over an
// unchanged file), give the session's lines: random stores, removals, overwrites and lines put
// back, against a plain list of lines.
TEST(InsertReplayTest, ReplayOnTheFileReadGivesTheSessionsLines) {
    test_support::RandomText randomText(353535, "abc");
    for (int round = 0; round < 200; ++round) {
        std::string file;
        Lines model;
        for (int i = 0; i < 12; ++i) {
            // Distinct lines: a replay meets the first identical line, which is then this one.
            model.push_back("P" + std::to_string(i) + "=" + randomText(3));
            file += model.back() + "\r\n";
        }
        Roster session;
        session.Load(file);
        for (int step = 0; step < 12; ++step) {
            // The step number makes the line unique within its round, so a replay that looks for
            // an identical line cannot meet a different one.
            const std::string line = "Q" + std::to_string(round) + "_" + std::to_string(step) + "=1";
            switch (randomText.Below(4)) {
                case 0:
                    session.Append(line);
                    model.push_back(line);
                    break;
                case 1:
                    if (!model.empty()) {
                        const std::size_t at = randomText.Below(model.size());
                        session.Remove(at);
                        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
                    }
                    break;
                case 2: {
                    // The extra 1 lets the end be drawn too: 12 lines give places 0 to 12.
                    const std::size_t at = randomText.Below(model.size() + 1);
                    session.Insert(at, line);
                    model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), line);
                    break;
                }
                default:
                    if (!model.empty()) {
                        const std::size_t at = randomText.Below(model.size());
                        // Adding to the old text keeps the unique name in front, so overwritten
                        // lines stay distinct as well.
                        session.Replace(at, model[at] + "x");
                        model[at] += "x";
                    }
            }
        }
        // Checked before the replay, so that a failure in editing is told apart from one in the
        // journal or the replay.
        ASSERT_EQ(session.Lines().Lines(), model);
        // The changes pass through their written form, so the replay works on what a reading gives
        // back, not on the session's own objects.
        const JournalContents journal =
            ReadJournal(std::string(kJournalHeader) + JournalEntries(session.Changes()));
        Roster replayed;
        replayed.Load(file);
        ReplayChanges(replayed, journal.changes);
        ASSERT_EQ(replayed.Lines().Lines(), model) << "round " << round;
        EXPECT_EQ(replayed.Text(), session.Text());
    }
}

struct UndoneMergeCase : test_support::NamedCase<UndoneMergeCase> {
    std::string read;   // the file the session read
    // Must leave the session with the lines it read; its indexes fit the text in the field above.
    std::function<void(Roster&)> changeAndTakeBack;
    std::string now;    // the file as the other copy left it
    // In every case below these are just the lines of the other copy's file, as a change taken
    // back adds nothing to it.
    Lines merged;
};

class UndoneMergeTest : public ::testing::TestWithParam<UndoneMergeCase> {};

// The merge works into the first roster, loaded from the file as it is now. The session had the
// same lines before and after its edits, so only its recorded changes could disturb that file.
TEST_P(UndoneMergeTest, ATakenBackChangeMergesAsNoChange) {
    const UndoneMergeCase& row = GetParam();
    Roster session;
    session.Load(row.read);
    row.changeAndTakeBack(session);
    Roster file;
    file.Load(row.now);
    MergeSession(file, session);
    EXPECT_EQ(file.Lines().Lines(), row.merged);
}

const auto kRemoveBAndPutBack = [](Roster& roster) {
    roster.Remove(1);
    roster.Insert(1, "B=2");
};
const auto kRemoveBCAndPutBack = [](Roster& roster) {
    // Both indexes count the lines before the removal. Going back, C=3 takes index 2 because B=2
    // is at 1 again by then.
    const std::size_t lines[] = {1, 2};
    roster.RemoveAll(lines);
    const Roster::Insertion back[] = {{1, "B=2"}, {2, "C=3"}};
    roster.InsertAll(back);
};
const auto kStoreNAndRemove = [](Roster& roster) {
    roster.Append("N=5");
    roster.Remove(roster.Count() - 1);
};
const auto kOverwriteBAndWriteBack = [](Roster& roster) {
    roster.Replace(1, "B=9");
    roster.Replace(1, "B=2");
};

// The places come from the file, not from the session: B=2 and C=3 were put back at 1 and 2, yet
// stay at 3 and 4 where the other copy has them. A line it removed does not return, and B=8 stands
// although the session last wrote B=2.
INSTANTIATE_TEST_SUITE_P(
    Cases, UndoneMergeTest,
    ::testing::Values(
        UndoneMergeCase{"UndoneDeleteKeepsTheLineWhereTheFileHasIt", "A=1\r\nB=2\r\nC=3\r\n",
                        kRemoveBAndPutBack, "A=1\r\nB=2\r\nC=3\r\nD=4\r\n",
                        {"A=1", "B=2", "C=3", "D=4"}},
        UndoneMergeCase{"UndoneDeleteOfALineTheOtherCopyRemovedLeavesItRemoved",
                         "A=1\r\nB=2\r\nC=3\r\n", kRemoveBAndPutBack, "A=1\r\nC=3\r\n",
                         {"A=1", "C=3"}},
        UndoneMergeCase{"UndoneDeleteOfLinesTheOtherCopyMovedLeavesThemThere",
                        "A=1\r\nB=2\r\nC=3\r\n", kRemoveBCAndPutBack,
                        "X=0\r\nA=1\r\nY=0\r\nB=2\r\nC=3\r\n",
                        {"X=0", "A=1", "Y=0", "B=2", "C=3"}},
        UndoneMergeCase{"UndoneDeleteOfALineTheOtherCopyChangedKeepsItsVersion",
                        "A=1\r\nB=2\r\nC=3\r\n", kRemoveBAndPutBack, "A=1\r\nB=7\r\nC=3\r\n",
                        {"A=1", "B=7", "C=3"}},
        UndoneMergeCase{"UndoneStoreLeavesTheOtherCopysLines", "A=1\r\nB=2\r\n", kStoreNAndRemove,
                        "A=1\r\nB=2\r\nM=3\r\n", {"A=1", "B=2", "M=3"}},
        UndoneMergeCase{"UndoneStoreOfANameTheOtherCopyStoredKeepsItsPlayer", "A=1\r\nB=2\r\n",
                        kStoreNAndRemove, "A=1\r\nB=2\r\nN=6\r\n", {"A=1", "B=2", "N=6"}},
        // The other copy stored the very same line: the session's store never reached the
        // file, so taking it back must not take the other copy's player away.
        UndoneMergeCase{"UndoneStoreOfTheLineTheOtherCopyStoredKeepsItsPlayer", "A=1\r\nB=2\r\n",
                        kStoreNAndRemove, "A=1\r\nB=2\r\nN=5\r\n", {"A=1", "B=2", "N=5"}},
        UndoneMergeCase{"UndoneOverwriteKeepsTheOtherCopysVersion", "A=1\r\nB=2\r\nC=3\r\n",
                        kOverwriteBAndWriteBack, "A=1\r\nB=8\r\nC=3\r\n", {"A=1", "B=8", "C=3"}}),
    test_support::RowName());

}  // namespace
}  // namespace tolvek
