// Measures the player list on the real window with a roster of 1,000,000 players, offscreen:
// opening the list, sorting by a number column and by name, each keystroke of the filter,
// writing the shown rows to CSV and reading 1,000,000 new players from CSV, and how much memory
// the open, sorted, filtered list adds, against the memory the roster itself took at start-up.
//
// Prints one line of figures and rows for ./benchmark (table_row.h). Exit status: 0 when every
// target holds, 1 when one is missed, 2 when the fixture could not be built or the program did
// not do what was measured.

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/player_list_window.h"
#include "bench/japanese_names.h"
#include "bench/roster_file.h"
#include "bench/table_row.h"
#include "common/cp932.h"
#include "store/roster.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPlayers = 1000000;
constexpr double kTargetOpenMs = 300;
constexpr double kTargetSortMs = 1000;
constexpr double kTargetKeystrokeMs = 50;
constexpr double kTargetCsvMs = 3000;
constexpr double kMemoryFactor = 2;
constexpr int kDeleted = 10000;

// The first five family and given names: 佐藤 鈴木 高橋 田中 伊藤 and 太郎 翔 大輝 蓮 陽斗.
constexpr int kNamesUsed = 5;

std::string Line(const std::string& prefix, int player) {
    char name[32];
    if (player % 97 == 0) {
        std::snprintf(name, sizeof name, "%s%07d", prefix.c_str(), player);
    } else {
        std::snprintf(name, sizeof name, "%s%s%s%d", prefix.c_str(),
                      kFamilyNames[player % kNamesUsed],
                      kGivenNames[(player / kNamesUsed) % kNamesUsed], player);
    }
    return std::string(name) + "=" + std::to_string(player % 5 + 1) + " " +
           std::to_string(player % 250) + " " + std::to_string((player * 7) % 250) + " " +
           std::to_string((player * 13) % 250) + " " + std::to_string((player * 31) % 250);
}

long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key) {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

// From here on the peak counts again from the current size.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int Fail(const char* what) {
    std::fprintf(stderr, "list_harness: %s\n", what);
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    using tolvek::bench::Format;
    using tolvek::bench::Holds;
    using tolvek::bench::PrintRow;
    tolvek::bench::UseOffscreenUnlessTold();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!tolvek::bench::WriteRosterFile(dir, kPlayers, [](int i) { return Line("", i); })) {
        return Fail("cannot write the roster file");
    }

    const long beforeKb = StatusKb("VmRSS:");
    auto form = std::make_unique<tolvek::TForm1>(dir.filePath(QStringLiteral("tolvek")));
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()) || !form->RosterList() ||
        form->RosterList()->Count() != kPlayers) {
        return Fail("the roster was not loaded");
    }
    QApplication::processEvents();
    const long rosterKb = StatusKb("VmRSS:") - beforeKb;
    ResetPeak();
    const long baseKb = StatusKb("VmRSS:");

    // Opening, until the list is on the screen.
    Clock::time_point start = Clock::now();
    form->ListL1->trigger();
    tolvek::PlayerListWindow* list = form->PlayerList();
    if (list == nullptr || !QTest::qWaitForWindowExposed(list)) {
        return Fail("the list was never shown");
    }
    QApplication::processEvents();
    const double openMs = MsSince(start);
    if (list->Model->rowCount() != kPlayers) {
        return Fail("the list does not show every player");
    }

    // Sorting, as a click on a column head does.
    start = Clock::now();
    list->Table->sortByColumn(2, Qt::AscendingOrder);  // ミ
    QApplication::processEvents();
    const double sortNumberMs = MsSince(start);
    start = Clock::now();
    list->Table->sortByColumn(0, Qt::DescendingOrder);  // 名前
    QApplication::processEvents();
    const double sortNameMs = MsSince(start);

    // The filter, one keystroke at a time, then back out with Backspace (each widens the rows
    // again), with the list sorted by name.
    list->Filter->setFocus();
    std::vector<double> keystrokes;
    const QString typed = QStringLiteral("0000097");
    for (const QChar c : typed) {
        start = Clock::now();
        QTest::keyClick(list->Filter, c.toLatin1());
        QApplication::processEvents();
        keystrokes.push_back(MsSince(start));
    }
    if (list->Model->rowCount() != 1) {
        return Fail("the filter did not find the one player");
    }
    for (qsizetype i = 0; i < typed.size(); ++i) {
        start = Clock::now();
        QTest::keyClick(list->Filter, Qt::Key_Backspace);
        QApplication::processEvents();
        keystrokes.push_back(MsSince(start));
    }
    if (list->Model->rowCount() != kPlayers) {
        return Fail("clearing the filter did not show every player again");
    }
    const double worstKeystrokeMs = *std::max_element(keystrokes.begin(), keystrokes.end());
    const long listKb = StatusKb("VmHWM:") - baseKb;

    // CSV out: every row, in UTF-8; CSV in: a million new players.
    const QString exported = dir.filePath(QStringLiteral("out.csv"));
    start = Clock::now();
    if (!list->WriteCsv(exported, tolvek::CsvEncoding::Utf8WithBom)) {
        return Fail("the export failed");
    }
    const double exportMs = MsSince(start);
    const QString incoming = dir.filePath(QStringLiteral("in.csv"));
    {
        // In UTF-8 with a byte-order mark, as the export writes by default: each Japanese name
        // is converted on the way in.
        std::string csv =
            "\x96\xBC\x91\x4F,\x83\x5E\x83\x43\x83\x76,\x83\x7E,\x83\x70,\x91\x96,\x8E\xE7\r\n";
        for (int i = 0; i < kPlayers; ++i) {
            std::string line = Line("N", i);
            const std::size_t eq = line.find('=');
            line[eq] = ',';
            std::replace(line.begin() + static_cast<std::ptrdiff_t>(eq), line.end(), ' ', ',');
            csv += line + "\r\n";
        }
        std::ofstream out(QFile::encodeName(incoming).toStdString(), std::ios::binary);
        out << "\xEF\xBB\xBF" << tolvek::Cp932ToUtf8(csv);
    }
    // The question about stored names is answered 上書きする at once, the question before a
    // deletion はい, and the notice that closes an import is closed.
    QTimer answer;
    answer.setInterval(1);
    QObject::connect(&answer, &QTimer::timeout, [] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) {
            return;
        }
        for (const QString& answer : {QStringLiteral("上書きする"), QStringLiteral("はい")}) {
            for (QPushButton* button : box->findChildren<QPushButton*>()) {
                if (button->text().startsWith(answer)) {
                    button->click();
                    return;
                }
            }
        }
        box->close();
    });
    answer.start();
    start = Clock::now();
    list->ReadCsv(incoming);
    const double importMs = MsSince(start);
    if (form->RosterList()->Count() != 2 * kPlayers || list->Model->rowCount() != 2 * kPlayers) {
        return Fail("the import did not store every player");
    }
    // The exported file again: every name is stored, and every player is overwritten.
    const std::size_t changesBefore = form->RosterList()->Changes().size();
    start = Clock::now();
    list->ReadCsv(exported);
    const double overwriteMs = MsSince(start);
    if (form->RosterList()->Changes().size() != changesBefore + kPlayers ||
        form->RosterList()->Count() != 2 * kPlayers) {
        return Fail("the second import did not overwrite every player");
    }
    // The first rows of the list sorted by name, selected and deleted at once: their lines lie
    // all over the roster.
    list->Table->selectionModel()->select(
        QItemSelection(list->Model->index(0, 0), list->Model->index(kDeleted - 1, 0)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    start = Clock::now();
    QTest::keyClick(list->Table, Qt::Key_Delete);
    const double deleteMs = MsSince(start);
    answer.stop();
    if (form->RosterList()->Count() != 2 * kPlayers - kDeleted ||
        list->Model->rowCount() != 2 * kPlayers - kDeleted) {
        return Fail("the deletion did not remove every selected player");
    }

    const double limitKb = kMemoryFactor * static_cast<double>(rosterKb);
    std::printf(
        "players %d open %.1f ms sort ミ %.1f ms sort 名前 %.1f ms keystroke max %.1f ms "
        "export %.1f ms import %.1f ms overwrite %.1f ms delete %.1f ms list memory %ld kB "
        "roster memory %ld kB\n",
        kPlayers, openMs, sortNumberMs, sortNameMs, worstKeystrokeMs, exportMs, importMs,
        overwriteMs, deleteMs, listKb, rosterKb);
    const std::string players = "list 1,000,000: ";
    const auto row = [&](const std::string& figure, double ms, double target, const char* text) {
        PrintRow(players + figure, Format("%.1f ms", ms), Format("%.0f ms", target),
                 Format("%.2f", ms / target), text, Holds(ms < target));
        return ms < target;
    };
    bool holds = row("open", openMs, kTargetOpenMs, "< 300 ms");
    holds = row("sort by ミ", sortNumberMs, kTargetSortMs, "< 1 s") && holds;
    holds = row("sort by 名前", sortNameMs, kTargetSortMs, "< 1 s") && holds;
    holds =
        row("filter keystroke (worst)", worstKeystrokeMs, kTargetKeystrokeMs, "< 50 ms") && holds;
    holds = row("CSV export", exportMs, kTargetCsvMs, "< 3 s") && holds;
    holds = row("CSV import (UTF-8) of 1,000,000 new", importMs, kTargetCsvMs, "< 3 s") && holds;
    holds = row("CSV import (UTF-8) overwriting 1,000,000", overwriteMs, kTargetCsvMs, "< 3 s") &&
            holds;
    PrintRow("list 2,000,000: delete 10,000 selected rows", Format("%.1f ms", deleteMs), "", "", "",
             "-");
    const bool memory = listKb <= limitKb;
    PrintRow(players + "memory added by the list", Format("%.1f MB", listKb / 1024.0),
             Format("%.1f MB = 2 x roster", limitKb / 1024.0), Format("%.2f", listKb / limitKb),
             "<= 2 x roster", Holds(memory));
    form->close();
    return holds && memory ? 0 : 1;
}
