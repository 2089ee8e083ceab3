// Roster lines: what is listed, what a recall reads, what a store writes, and the lookup.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <stdexcept>

#include "common/text.h"
#include "store/roster.h"
#include "store/roster_edits.h"
#include "support/cases.h"
#include "support/random_text.h"

namespace tolvek {
namespace {

TEST(BuiltInRosterTest, HoldsThreePlayersInOrder) {
    const TStringList roster = BuiltInRoster();
    ASSERT_EQ(roster.Count(), 3u);
    // 朝霧ほの 3, 柊木みそら 4, 鳴海ことね 4: the blank and digit belong to the name.
    EXPECT_EQ(DisplayName(roster[0]), "\x92\xA9\x96\xB6\x82\xD9\x82\xCC 3");
    EXPECT_EQ(roster[1],
              "\x95"
              "A\x96\xD8\x82\xDD\x82\xBB\x82\xE7 4=3 90 70 160 140");
    EXPECT_EQ(ReadPlayerFields(roster[2]), (RecalledPlayer{2, "80", "70", "240", "110"}));
}

TEST(RosterTest, FindsTheFirstLineThatBeginsWithTheNameAndEquals) {
    TStringList lines;
    lines.SetText(
        "free text\r\n\r\nAnn=1 1 1 1 1\r\nBob=2 2 2 2 2\r\nAnn=3 3 3 3 3\r\n"
        "a=b=4 4 4 4 4\r\n=5 5 5 5 5\r\n");
    Roster roster;
    roster.Assign(lines);
    EXPECT_EQ(roster.Find("Ann"), 2u) << "the first of two lines with one name";
    EXPECT_EQ(roster.Find("Bob"), 3u);
    EXPECT_EQ(roster.Find("a=b"), 5u) << "a name holding = matches the line's start";
    EXPECT_EQ(roster.Find("a"), 5u);
    EXPECT_EQ(roster.Find("An"), std::nullopt);
    EXPECT_EQ(roster.Find("ann"), std::nullopt) << "names are case-sensitive";
    EXPECT_EQ(roster.Find("free text"), std::nullopt);
    EXPECT_EQ(roster.Find(""), 6u) << "an empty name matches a line that starts with =";
}

TEST(RosterTest, AppendedPlayersAreFoundAndEarlierLinesWin) {
    Roster roster;
    roster.Assign(BuiltInRoster());
    for (int i = 0; i < 1000; ++i) {
        roster.Append("p" + std::to_string(i) + "=1 0 0 0 0");
    }
    EXPECT_EQ(roster.Find("p0"), 3u);
    EXPECT_EQ(roster.Find("p999"), 1002u);
    EXPECT_EQ(roster.Append("p5=2 9 9 9 9"), 1003u);
    EXPECT_EQ(roster.Find("p5"), 8u);
}

// The hashed lookup must agree with a plain scan of the lines on any roster.
TEST(RosterTest, LookupAgreesWithAScanOnRandomRosters) {
    test_support::RandomText randomText(12345, "ab=\x83[ ");
    for (int round = 0; round < 50; ++round) {
        TStringList lines;
        for (int i = 0; i < 40; ++i) {
            lines.Add(randomText(6));
        }
        Roster roster;
        roster.Assign(lines);
        std::vector<std::string> added;
        for (int i = 0; i < 10 + round; ++i) {
            added.push_back(randomText(6));
        }
        if (round % 2 == 1) {
            // At once, as an import appends.
            roster.AppendAll(std::vector<std::string_view>(added.begin(), added.end()));
        } else {
            for (const std::string& line : added) {
                roster.Append(line);
            }
        }
        for (int probe = 0; probe < 50; ++probe) {
            const std::string name = randomText(4);
            ASSERT_EQ(roster.Find(name), test_support::FirstLineNamed(roster.Lines().Lines(), name))
                << "name '" << name << "'";
        }
    }
}

// Loaded and added lines sit in two buffers; any mix of appends, removals and replacements on
// either must leave the lines, the file text and the lookup as a plain list of lines has them.
// Appending or replacing many lines at once must log the same changes as doing so one by one.
TEST(RosterTest, EditsAgreeWithAPlainListOfLines) {
    test_support::RandomText randomText(4242, "ab=\x83 ");
    std::mt19937 random(4243);
    for (int round = 0; round < 200; ++round) {
        TStringList loaded;
        for (int i = 0; i < static_cast<int>(randomText.Below(6)); ++i) {
            loaded.Add(randomText(6));
        }
        Roster roster;
        roster.Assign(loaded);
        Roster oneByOne;
        oneByOne.Assign(loaded);
        std::vector<std::string> model = loaded.Lines();
        for (int step = 0; step < 30; ++step) {
            const std::string line = randomText(6);
            const std::size_t choice = randomText.Below(7);
            if (model.empty() || choice == 0) {
                ASSERT_EQ(roster.Append(line), model.size());
                oneByOne.Append(line);
                model.push_back(line);
            } else if (choice == 4) {
                // Several lines at once, as an import appends and overwrites them.
                std::vector<std::string> lines(randomText.Below(4));
                for (std::string& each : lines) {
                    each = randomText(6);
                }
                ASSERT_EQ(
                    roster.AppendAll(std::vector<std::string_view>(lines.begin(), lines.end())),
                    model.size());
                for (const std::string& each : lines) {
                    oneByOne.Append(each);
                }
                model.insert(model.end(), lines.begin(), lines.end());
            } else if (choice == 5) {
                std::vector<std::size_t> indices(model.size());
                std::iota(indices.begin(), indices.end(), 0);
                std::shuffle(indices.begin(), indices.end(), random);
                indices.resize(randomText.Below(model.size() + 1));
                std::vector<std::string> lines;
                for (std::size_t i = 0; i < indices.size(); ++i) {
                    lines.push_back(randomText(6));
                }
                std::vector<Roster::Replacement> replacements;
                for (std::size_t i = 0; i < indices.size(); ++i) {
                    replacements.push_back({indices[i], lines[i]});
                    oneByOne.Replace(indices[i], lines[i]);
                    model[indices[i]] = lines[i];
                }
                roster.ReplaceAll(replacements);
            } else if (choice == 6) {
                // Several lines at once, as deleting the rows selected in the list does.
                std::vector<std::size_t> indices(model.size());
                std::iota(indices.begin(), indices.end(), 0);
                std::shuffle(indices.begin(), indices.end(), random);
                indices.resize(randomText.Below(model.size() + 1));
                roster.RemoveAll(indices);
                std::sort(indices.begin(), indices.end(), std::greater<>());
                for (const std::size_t at : indices) {
                    oneByOne.Remove(at);
                    model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
                }
            } else if (choice == 1) {
                const std::size_t at = randomText.Below(model.size());
                roster.Remove(at);
                oneByOne.Remove(at);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            } else {
                const std::size_t at = randomText.Below(model.size());
                roster.Replace(at, line);
                oneByOne.Replace(at, line);
                model[at] = line;
            }
            ASSERT_EQ(roster.Lines().Lines(), model) << "round " << round << " step " << step;
            const std::string name = randomText(3);
            ASSERT_EQ(roster.Find(name), test_support::FirstLineNamed(model, name))
                << "name '" << name << "', round " << round << " step " << step;
        }
        std::string text;
        for (const std::string& line : model) {
            text += line + "\r\n";
        }
        ASSERT_EQ(roster.Text(), text);
        ASSERT_EQ(roster.Changes().Copies(), oneByOne.Changes().Copies()) << "round " << round;
    }
}

TEST(RosterTest, EditingOneLineTwiceAtOnceIsRefusedAndChangesNothing) {
    Roster roster;
    roster.Assign(BuiltInRoster());
    const std::vector<std::string> before = roster.Lines().Lines();
    const std::vector<Roster::Replacement> twice = {{1, "a=1 1 1 1 1"}, {1, "b=1 1 1 1 1"}};
    EXPECT_THROW(roster.ReplaceAll(twice), std::invalid_argument);
    const std::vector<std::size_t> removedTwice = {0, 2, 0};
    EXPECT_THROW(roster.RemoveAll(removedTwice), std::invalid_argument);
    EXPECT_EQ(roster.Lines().Lines(), before);
    EXPECT_TRUE(roster.Changes().empty());
}

// The roster keeps its lines in its own buffer; it must split and write them exactly as a text
// list does, whatever the line ends. What follows a NUL byte is not read, but written back
// after the lines, byte for byte.
TEST(RosterTest, LoadsAndSavesLinesAsATextListDoes) {
    std::mt19937 random(777);
    const std::string alphabet = "ab=\r\n\x83 ";
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i) {
            text += alphabet[random() % alphabet.size()];
        }
        if (random() % 8 == 0) {
            text.insert(random() % (text.size() + 1), 1, '\0');
        }
        TStringList expected;
        expected.SetText(text);
        Roster roster;
        roster.Load(text);
        ASSERT_EQ(roster.Lines().Lines(), expected.Lines())
            << "text " << ::testing::PrintToString(text);
        const std::size_t nul = text.find('\0');
        const std::string unread = nul == std::string::npos ? "" : text.substr(nul);
        ASSERT_EQ(roster.Text(), expected.Text() + unread);
        roster.Append("new=1 0 0 0 0");
        ASSERT_EQ(roster.Text(), expected.Text() + "new=1 0 0 0 0\r\n" + unread);
    }
}

// A save over a file that changed since it was read: the file's lines, then the players of the
// session that it does not hold yet.
TEST(RosterMergeTest, AddsOnlyThePlayersTheFileDoesNotHold) {
    Roster session;
    session.Load("Old=1 1 1 1 1\r\n");
    session.Append("Mine=1 2 0 0 0");
    session.Append("Both=1 3 0 0 0");
    session.Append("a=b=2 4 0 0 0");

    Roster file;
    file.Load("Theirs=2 1 1 1 1\nBoth=5 9 9 9 9\n" + std::string("\0rest", 5));
    MergeSession(file, session);
    EXPECT_EQ(file.Text(),
              "Theirs=2 1 1 1 1\r\nBoth=5 9 9 9 9\r\nMine=1 2 0 0 0\r\n"
              "a=b=2 4 0 0 0\r\n" +
                  std::string("\0rest", 5));
    EXPECT_TRUE(file.HasUnreadRest());
}

}  // namespace
}  // namespace tolvek
