// The selector's list follows removals from the roster: after any removal it lists exactly
// what a list built afresh from the roster would.

#include <gtest/gtest.h>

#include <QStringList>
#include <random>
#include <string>

#include "app/roster_names.h"
#include "store/roster.h"

namespace tolvek::testing {
namespace {

QStringList Listed(const RosterNames& names) {
    QStringList listed;
    for (int row = 0; row < names.rowCount(); ++row) {
        listed << names.data(names.index(row), Qt::DisplayRole).toString();
    }
    return listed;
}

TEST(RosterNamesTest, RemovalsOfListedAndUnlistedLinesMatchAFreshList) {
    std::mt19937 random(99);
    // Lines with a name, without one ("free", ""), and starting with "=".
    const std::string kinds[] = {"A=1 1 1 1 1", "B=2", "free", "", "=5 5 5 5 5", "C=3 3"};
    for (int round = 0; round < 100; ++round) {
        std::string file;
        const int lines = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < lines; ++i) {
            file += kinds[random() % std::size(kinds)] + std::to_string(i) + "\r\n";
        }
        Roster roster;
        roster.Load(file);
        RosterNames names;
        names.Reset(&roster);
        roster.Append("N=1 0 0 0 0");
        names.Add(roster.Count() - 1);
        while (roster.Count() > 0) {
            const std::size_t line = random() % roster.Count();
            names.Remove(line, [&roster, line] { roster.Remove(line); });
            RosterNames fresh;
            fresh.Reset(&roster);
            ASSERT_EQ(Listed(names), Listed(fresh)) << "round " << round << ", line " << line;
            fresh.Reset(nullptr);
        }
        names.Reset(nullptr);
    }
}

}  // namespace
}  // namespace tolvek::testing
