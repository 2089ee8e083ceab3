// The recovery journal's entries: every change written comes back as it was, and a journal cut
// short or holding stray bytes gives back exactly the whole entries before the damage, never a
// half or altered one.

#include "store/roster_journal.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "support/cases.h"
#include "support/random_text.h"

namespace tolvek {
namespace {

using Kind = RosterChange::Kind;

// Lines as the roster holds them: names with "=", ":", blanks, digits, and Shift-JIS characters
// whose second byte is 0x5C or 0x5B.
std::vector<RosterChange> SomeChanges() {
    return {{Kind::Store, "\x83\x5C\x98\x41=1 80 60 70 90", {}},
            {Kind::Replace, "A=2 1 1 1 1", "A=3 2 2 2 2"},
            {Kind::Remove, "a:b=c 12=5 0 0 0 0", {}},
            {Kind::Store, "", {}},
            {Kind::Replace, "x", ""}};
}

std::string JournalOf(const std::vector<RosterChange>& changes) {
    return std::string(kJournalHeader) + JournalEntries(RosterChanges(changes));
}

TEST(RosterJournalTest, GivesBackEveryChangeWritten) {
    const std::vector<RosterChange> changes = SomeChanges();
    const std::string journal = JournalOf(changes);
    const JournalContents read = ReadJournal(journal);
    EXPECT_EQ(read.changes.Copies(), changes);
    EXPECT_EQ(read.wholeUpTo, journal.size());
}

TEST(RosterJournalTest, RandomLinesComeBackByteForByte) {
    test_support::RandomText randomText(2112,
                                        "ab=:\r\n \x83\\\x5B"
                                        "0123456789");
    for (int round = 0; round < 200; ++round) {
        std::vector<RosterChange> changes;
        for (int i = 0; i < 5; ++i) {
            const auto kind = static_cast<Kind>(randomText.Below(3));
            changes.push_back(
                {kind, randomText(12), kind == Kind::Replace ? randomText(12) : std::string()});
        }
        ASSERT_EQ(ReadJournal(JournalOf(changes)).changes.Copies(), changes) << "round " << round;
    }
}

// Entry boundaries of the journal of SomeChanges(): where each whole entry ends.
std::vector<std::size_t> EntryEnds(const std::vector<RosterChange>& changes) {
    std::vector<std::size_t> ends;
    std::size_t at = kJournalHeader.size();
    for (const RosterChange& change : changes) {
        at += JournalEntries(RosterChanges{change}).size();
        ends.push_back(at);
    }
    return ends;
}

TEST(RosterJournalTest, AJournalCutShortGivesTheWholeEntriesBeforeTheCut) {
    const std::vector<RosterChange> changes = SomeChanges();
    const std::string journal = JournalOf(changes);
    const std::vector<std::size_t> ends = EntryEnds(changes);
    for (std::size_t cut = kJournalHeader.size(); cut <= journal.size(); ++cut) {
        const JournalContents read = ReadJournal(std::string_view(journal).substr(0, cut));
        std::size_t whole = 0;
        while (whole < ends.size() && ends[whole] <= cut) {
            ++whole;
        }
        ASSERT_EQ(read.changes.Copies(),
                  std::vector<RosterChange>(changes.begin(),
                                            changes.begin() + static_cast<std::ptrdiff_t>(whole)))
            << "cut at " << cut;
        ASSERT_EQ(read.wholeUpTo, whole == 0 ? kJournalHeader.size() : ends[whole - 1])
            << "cut at " << cut;
    }
}

// A byte changed anywhere in an entry ends the reading at that entry: what came before is
// recovered, and the damaged entry is never taken for another change.
TEST(RosterJournalTest, AStrayByteEndsTheReadingAtItsEntry) {
    const std::vector<RosterChange> changes = SomeChanges();
    const std::string journal = JournalOf(changes);
    const std::vector<std::size_t> ends = EntryEnds(changes);
    for (std::size_t at = kJournalHeader.size(); at < journal.size(); ++at) {
        for (const char stray : {'\0', '7', 'x', '\n', ':', '\x83'}) {
            std::string damaged = journal;
            if (damaged[at] == stray) {
                continue;
            }
            damaged[at] = stray;
            std::size_t entry = 0;
            while (ends[entry] <= at) {
                ++entry;
            }
            const JournalContents read = ReadJournal(damaged);
            ASSERT_EQ(read.changes.Copies(),
                      std::vector<RosterChange>(
                          changes.begin(), changes.begin() + static_cast<std::ptrdiff_t>(entry)))
                << "byte " << at << " became " << int(stray);
            ASSERT_EQ(read.wholeUpTo, entry == 0 ? kJournalHeader.size() : ends[entry - 1]);
        }
    }
}

// Fields in another form than the writer's (the checksum is not covered by itself): damage.
TEST(RosterJournalTest, OnlyTheWritersFormOfAnEntryIsTaken) {
    const std::string entry = JournalEntries(
        RosterChanges{{Kind::Store, "P=1 3 3 3 3", {}}});  // "store 11 0 <crc>:P=1 3 3 3 3\r\n"
    std::string upper = entry;
    for (std::size_t i = entry.find(' ', 9) + 1; upper[i] != ':'; ++i) {
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
    }
    std::string shortChecksum = entry;
    shortChecksum.erase(shortChecksum.find(' ', 9) + 1, 1);
    for (const std::string& damaged : {upper, shortChecksum}) {
        if (damaged == entry) {
            continue;  // a checksum of digits only has no upper case
        }
        EXPECT_TRUE(ReadJournal(std::string(kJournalHeader) + damaged).changes.empty()) << damaged;
    }
    EXPECT_EQ(ReadJournal(std::string(kJournalHeader) + entry).changes.size(), 1u);
}

TEST(RosterJournalTest, WithoutItsHeaderNothingIsTakenAndEverythingIsKept) {
    const std::string entries = JournalEntries(RosterChanges(SomeChanges()));
    const JournalContents read = ReadJournal(entries);
    EXPECT_TRUE(read.changes.empty());
    EXPECT_EQ(read.wholeUpTo, 0u);
    EXPECT_EQ(ReadJournal("").wholeUpTo, 0u);
}

TEST(RosterJournalTest, ChecksumIsCrc32) {
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);  // the standard check value
    EXPECT_EQ(Crc32("6789", Crc32("12345")), 0xCBF43926u);
    // Longer than a step of eight bytes, with bytes left over; and split off the step.
    EXPECT_EQ(Crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    EXPECT_EQ(Crc32("s over the lazy dog", Crc32("The quick brown fox jump")), 0x414FA339u);
    EXPECT_EQ(Crc32(std::string(1000, '\xFF')), 0xE0533230u);
}

}  // namespace
}  // namespace tolvek
