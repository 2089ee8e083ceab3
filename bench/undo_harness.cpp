// Measures undo on the real window with a roster of 1,000,000 players and the player list open,
// offscreen: taking back a delete of 10,000 scattered rows, and taking back an import of
// 1,000,000 new players. Each is timed from the command until the list has followed it.
//
// Prints one line of figures and rows for ./benchmark (table_row.h). Exit status: 0 when every
// target holds, 1 when one is missed, 2 when the fixture could not be built or the program did
// not do what was measured.

#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/player_list_window.h"
#include "app/roster_session.h"
#include "bench/roster_file.h"
#include "bench/table_row.h"
#include "store/player_import.h"
#include "store/roster.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPlayers = 1000000;
constexpr int kDeleted = 10000;
constexpr double kTargetMs = 1000;

std::string Line(const char* prefix, int player) {
    return prefix + std::to_string(player) + "=" + std::to_string(player % 5 + 1) + " " +
           std::to_string(player % 250) + " " + std::to_string((player * 7) % 250) + " " +
           std::to_string((player * 13) % 250) + " " + std::to_string((player * 31) % 250);
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int Fail(const char* what) {
    std::fprintf(stderr, "undo_harness: %s\n", what);
    return 2;
}

// Takes the last step back and lets the windows follow; its time.
double TimedUndo(tolvek::RosterSession& session) {
    const Clock::time_point start = Clock::now();
    session.Undo();
    QApplication::processEvents();
    return MsSince(start);
}

}  // namespace

int main(int argc, char* argv[]) {
    using tolvek::bench::Format;
    using tolvek::bench::Holds;
    using tolvek::bench::PrintRow;
    tolvek::bench::UseOffscreenUnlessTold();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!tolvek::bench::WriteRosterFile(dir, kPlayers, [](int i) { return Line("P", i); })) {
        return Fail("cannot write the roster file");
    }
    auto form = std::make_unique<tolvek::TForm1>(dir.filePath(QStringLiteral("tolvek")));
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()) || !form->RosterList() ||
        form->RosterList()->Count() != kPlayers) {
        return Fail("the roster was not loaded");
    }
    form->ListL1->trigger();
    tolvek::PlayerListWindow* list = form->PlayerList();
    if (list == nullptr || !QTest::qWaitForWindowExposed(list)) {
        return Fail("the list was never shown");
    }
    tolvek::RosterSession& session = form->Session();
    const std::string before = form->RosterList()->Text();

    // A delete of 10,000 rows spread over the roster, taken back.
    std::vector<std::size_t> rows;
    for (int i = 0; i < kDeleted; ++i) {
        rows.push_back(static_cast<std::size_t>(i) * (kPlayers / kDeleted) + 7);
    }
    session.Remove(rows);
    QApplication::processEvents();
    const double deleteMs = TimedUndo(session);
    if (form->RosterList()->Text() != before || list->Model->rowCount() != kPlayers) {
        return Fail("the undone delete did not give the roster back");
    }

    // An import of 1,000,000 new players, taken back.
    std::vector<std::string> lines;
    lines.reserve(kPlayers);
    for (int i = 0; i < kPlayers; ++i) {
        lines.push_back(Line("N", i));
    }
    tolvek::ImportEdits edits;
    edits.added.assign(lines.begin(), lines.end());
    session.Import(edits);
    QApplication::processEvents();
    if (list->Model->rowCount() != 2 * kPlayers) {
        return Fail("the import was not listed");
    }
    const double importMs = TimedUndo(session);
    if (form->RosterList()->Text() != before || list->Model->rowCount() != kPlayers) {
        return Fail("the undone import did not give the roster back");
    }

    std::printf("players %d undo delete %.1f ms undo import %.1f ms\n", kPlayers, deleteMs,
                importMs);
    const auto row = [](const std::string& figure, double ms) {
        PrintRow(figure, Format("%.1f ms", ms), Format("%.0f ms", kTargetMs),
                 Format("%.2f", ms / kTargetMs), "< 1 s", Holds(ms < kTargetMs));
        return ms < kTargetMs;
    };
    bool holds = row("undo: delete of 10,000 rows of 1,000,000", deleteMs);
    holds = row("undo: import of 1,000,000 new players", importMs) && holds;
    form->hide();  // no close: nothing is written
    return holds ? 0 : 1;
}
