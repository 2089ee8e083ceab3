// Measures the real window with rosters of 10,000, 100,000 and 1,000,000 players, offscreen:
// start-up until the window is shown, one recall as the user types a name, one calculation that
// stores a new player (its change written and flushed to the recovery journal), the save at close,
// and the peak resident memory, compared with the same program started without a roster file.
//
// Run without arguments it runs every size, each in a process of its own so that each peak is
// clean, and prints a table; "--runs N" runs each size N times and takes the medians.
// "roster_harness --one N" measures one size (0 for no roster file) and prints one line of figures.
// Exit status: 0 when every target holds, 1 when one is missed, 2 when a fixture could not be built
// or the program did not do what was measured.

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/controls.h"
#include "app/cp932.h"
#include "app/form1.h"
#include "bench/japanese_names.h"
#include "bench/table_row.h"
#include "common/placeholders.h"
#include "store/roster.h"
#include "store/roster_journal.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTargetShownMs = 1000;
constexpr double kTargetRecallUs = 1000;
constexpr double kTargetStoreUs = 5000;
constexpr int kRecalls = 50;
constexpr int kStores = 9;

// Every 97th player, and the last, has a name that can be typed on any keyboard.
constexpr int kAsciiEvery = 97;

// Lines that are not players, or odd ones, spread through the file. The first four are not
// listed; the last two are players with a double blank and with an unknown type code.
const std::array<std::string, 6> kOddLines = {
    "",
    // メモ: 打順は未定
    "\x83\x81\x83\x82: \x91\xC5\x8F\x87\x82\xCD\x96\xA2\x92\xE8",
    "=5 80 60 70 90",
    "free text without a separator",
    "OddDouble=3  80 60  70 90",
    "OddType=7 1 2 3 4",
};
constexpr int kUnlistedOddLines = 4;

bool AsciiNamed(int player, int size) {
    return player % kAsciiEvery == 0 || player == size - 1;
}

std::string AsciiName(int player) {
    char name[32];
    std::snprintf(name, sizeof name, "Player%07d", player);
    return name;
}

struct Abilities {
    int type;  // radio index 0-4
    int meet, power, run, defense;
};

Abilities AbilitiesOf(int player) {
    return {player % 5, player % 250, (player * 7) % 250, (player * 13) % 250, (player * 31) % 250};
}

std::string PlayerName(int player, int size) {
    if (AsciiNamed(player, size)) {
        return AsciiName(player);
    }
    return std::string(kFamilyNames[player % 10]) + kGivenNames[(player / 10) % 10] +
           std::to_string(player);
}

struct Fixture {
    std::uintmax_t bytes = 0;
    int listed = 0;  // lines the selector lists
};

// Writes the roster line by line, so that building it costs no memory to speak of.
bool WriteRoster(const std::string& path, int size, Fixture& fixture) {
    std::ofstream out(path, std::ios::binary);
    if (!out) {
        return false;
    }
    const int oddEvery = std::max(1, size / static_cast<int>(kOddLines.size() + 1));
    std::size_t odd = 0;
    std::string line;
    for (int i = 0; i < size; ++i) {
        if (i > 0 && i % oddEvery == 0 && odd < kOddLines.size()) {
            line = kOddLines[odd] + "\r\n";
            out << line;
            fixture.bytes += line.size();
            fixture.listed += odd >= kUnlistedOddLines ? 1 : 0;
            ++odd;
        }
        const Abilities a = AbilitiesOf(i);
        line = PlayerName(i, size) + '=' + std::to_string(a.type + 1) + ' ' +
               std::to_string(a.meet) + ' ' + std::to_string(a.power) + ' ' +
               std::to_string(a.run) + ' ' + std::to_string(a.defense) + "\r\n";
        out << line;
        fixture.bytes += line.size();
        ++fixture.listed;
    }
    out.close();
    return static_cast<bool>(out);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int Fail(const char* what) {
    std::fprintf(stderr, "roster_harness: %s\n", what);
    return 2;
}

// One size in this process. Prints "size bytes shown_ms recall_us store_us save_ms peak_kb".
int MeasureOne(int argc, char* argv[], int size) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        return Fail("cannot create a temporary folder");
    }
    const QString executable = dir.filePath(QStringLiteral("tolvek"));
    const std::string rosterPath =
        QFile::encodeName(dir.filePath(QStringLiteral("tolvek.txt"))).toStdString();
    Fixture fixture;
    if (size > 0 && !WriteRoster(rosterPath, size, fixture)) {
        return Fail("cannot write the roster file");
    }

    // Start-up until the window is on the screen.
    const Clock::time_point start = Clock::now();
    auto form = std::make_unique<tolvek::TForm1>(executable);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) {
        return Fail("the window was never shown");
    }
    const double shownMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const int listed = size > 0 ? fixture.listed : 3;
    if (form->ComboBox1->count() != listed || !form->RosterList()) {
        std::fprintf(stderr, "selector lists %d names, expected %d\n", form->ComboBox1->count(),
                     listed);
        return Fail("the roster was not loaded and listed");
    }

    // Recalls: type all but the last letter of a name, then time the last keystroke, which
    // completes the name and runs the recall.
    std::vector<double> recalls;
    if (size > 0) {
        QLineEdit* selector = form->ComboBox1->lineEdit();
        selector->setFocus();
        const int asciiPlayers = (size - 1) / kAsciiEvery + 1;
        for (int r = 0; r < kRecalls; ++r) {
            const int player =
                r == kRecalls - 1
                    ? size - 1
                    : static_cast<int>(static_cast<long long>(asciiPlayers) * r / kRecalls) *
                          kAsciiEvery;
            const QString name = QString::fromLatin1(AsciiName(player));
            for (QLineEdit* box : {form->Edit4, form->Edit5, form->Edit6, form->Edit7}) {
                box->setText(QStringLiteral("-"));
            }
            form->RadioGroup1->SetItemIndex((player + 1) % 5);
            selector->clear();
            QTest::keyClicks(selector, name.chopped(1));
            const Clock::time_point t = Clock::now();
            QTest::keyClick(selector, name.back().toLatin1());
            recalls.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
            const Abilities a = AbilitiesOf(player);
            if (form->RadioGroup1->ItemIndex() != a.type ||
                form->Edit4->text() != QString::number(a.meet) ||
                form->Edit5->text() != QString::number(a.power) ||
                form->Edit6->text() != QString::number(a.run) ||
                form->Edit7->text() != QString::number(a.defense)) {
                std::fprintf(stderr, "recalling %s did not fill the boxes\n",
                             AsciiName(player).c_str());
                return Fail("a recall did not happen");
            }
        }
    }

    // Stores: a calculation with a new name in the name box.
    std::vector<double> stores;
    std::uintmax_t storedBytes = 0;
    for (int s = 0; s < kStores; ++s) {
        const QString name = QStringLiteral("新人%1").arg(s);
        form->Edit8->setText(name);
        const std::size_t lines = form->RosterList()->Lines().Count();
        const int entries = form->ComboBox1->count();
        const std::string expected = tolvek::PlayerLine(
            tolvek::ToCp932(name), form->RadioGroup1->ItemIndex(), tolvek::TextOf(form->Edit4),
            tolvek::TextOf(form->Edit5), tolvek::TextOf(form->Edit6), tolvek::TextOf(form->Edit7));
        const Clock::time_point t = Clock::now();
        form->Button1->click();
        stores.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
        const auto& roster = form->RosterList()->Lines();
        if (roster.Count() != lines + 1 || roster[lines] != expected ||
            form->ComboBox1->count() != entries + 1 ||
            tolvek::TextOf(form->Edit8) != tolvek::kNamePlaceholder) {
            return Fail("a calculation did not store its player");
        }
        storedBytes += expected.size() + 2;
    }
    QApplication::processEvents();
    // Each store reached the journal on disk before the window showed it.
    const QStringList journals =
        QDir(dir.path())
            .entryList({QStringLiteral(".tolvek.txt.journal-*")}, QDir::Hidden | QDir::Files);
    std::ifstream journalFile(QFile::encodeName(dir.filePath(journals.value(0))).toStdString(),
                              std::ios::binary);
    const std::string journal((std::istreambuf_iterator<char>(journalFile)),
                              std::istreambuf_iterator<char>());
    if (journals.size() != 1 || tolvek::ReadJournal(journal).changes.size() != kStores) {
        return Fail("the stores did not reach the recovery journal");
    }

    // The save at close.
    const Clock::time_point closing = Clock::now();
    if (!form->close()) {
        return Fail("the window did not close");
    }
    const double saveMs = std::chrono::duration<double, std::milli>(Clock::now() - closing).count();
    const std::uintmax_t builtInBytes = size > 0 ? 0 : [] {
        const tolvek::TStringList builtIn = tolvek::BuiltInRoster();
        return static_cast<std::uintmax_t>(builtIn.Text().size());
    }();
    std::error_code ec;
    const std::uintmax_t saved = std::filesystem::file_size(rosterPath, ec);
    if (ec || saved != fixture.bytes + builtInBytes + storedBytes) {
        std::fprintf(stderr, "roster file holds %ju bytes, expected %ju\n",
                     static_cast<std::uintmax_t>(saved),
                     fixture.bytes + builtInBytes + storedBytes);
        return Fail("the roster was not saved");
    }
    form.reset();

    const long peakKb = tolvek::bench::PeakResidentKb();
    if (peakKb <= 0) {
        return Fail("cannot read the peak memory");
    }
    std::printf("%d %ju %.1f %.1f %.1f %.1f %ld\n", size, fixture.bytes, shownMs,
                recalls.empty() ? 0.0 : Median(recalls), Median(stores), saveMs, peakKb);
    return 0;
}

struct Row {
    int size = 0;
    double fileBytes = 0, shownMs = 0, recallUs = 0, storeUs = 0, saveMs = 0, peakKb = 0;
};

bool RunOne(int size, Row& row) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--one"), QString::number(size)});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        std::fprintf(stderr, "roster_harness: the run with %d players failed\n", size);
        return false;
    }
    const QByteArray out = child.readAllStandardOutput();
    return std::sscanf(out.constData(), "%d %lf %lf %lf %lf %lf %lf", &row.size, &row.fileBytes,
                       &row.shownMs, &row.recallUs, &row.storeUs, &row.saveMs, &row.peakKb) == 7;
}

// Each size is measured `runs` times, each time in a fresh process, and every figure is the
// median of its runs. Besides the table, the figures are printed as rows for ./benchmark
// (table_row.h), with the growth from one size to the next: the time ratio divided by the size
// ratio, so that 1 is linear growth.
bool RunMedian(int size, int runs, Row& median) {
    std::vector<Row> rows(runs);
    for (Row& row : rows) {
        if (!RunOne(size, row)) {
            return false;
        }
    }
    const auto column = [&rows](double Row::*field) {
        std::vector<double> values;
        for (const Row& row : rows)
            values.push_back(row.*field);
        return Median(values);
    };
    median.size = size;
    for (double Row::*field : {&Row::fileBytes, &Row::shownMs, &Row::recallUs, &Row::storeUs,
                               &Row::saveMs, &Row::peakKb}) {
        median.*field = column(field);
    }
    return true;
}

int Drive(int argc, char* argv[], int runs) {
    using tolvek::bench::Format;
    using tolvek::bench::Holds;
    using tolvek::bench::PrintRow;
    QCoreApplication app(argc, argv);
    Row empty;
    if (!RunMedian(0, runs, empty)) {
        return 2;
    }
    const double emptyMb = empty.peakKb * 1024 / 1e6;
    std::printf("empty program (no roster file): start-to-shown %.1f ms, peak %.1f MB\n\n",
                empty.shownMs, emptyMb);
    std::printf("%9s %8s %9s %9s %9s %8s %8s %11s  %s\n", "players", "file MB", "shown ms",
                "recall us", "store us", "save ms", "peak MB", "peak/(4f+e)",
                "shown<1s recall<1ms peak<4f+e");
    bool allHold = true;
    std::vector<Row> rows;
    for (const int size : {10000, 100000, 1000000}) {
        Row row;
        if (!RunMedian(size, runs, row)) {
            return 2;
        }
        const double fileMb = row.fileBytes / 1e6;
        const double peakMb = row.peakKb * 1024 / 1e6;
        const double limitMb = 4 * fileMb + emptyMb;
        const double ratio = peakMb / limitMb;
        const bool shown = row.shownMs < kTargetShownMs;
        const bool recall = row.recallUs < kTargetRecallUs;
        const bool peak = ratio < 1;
        const bool store = row.storeUs < kTargetStoreUs;
        allHold = allHold && shown && recall && peak && store;
        std::printf("%9d %8.1f %9.1f %9.1f %9.1f %8.1f %8.1f %11.2f  %-8s %-9s %s\n", row.size,
                    fileMb, row.shownMs, row.recallUs, row.storeUs, row.saveMs, peakMb, ratio,
                    Holds(shown), Holds(recall), Holds(peak));
        std::fflush(stdout);
        rows.push_back(row);
    }

    const auto label = [](int size) {
        return size == 1000000  ? std::string("1,000,000")
               : size == 100000 ? std::string("100,000")
                                : std::string("10,000");
    };
    for (const Row& row : rows) {
        const std::string players = "roster " + label(row.size) + ": ";
        const double fileMb = row.fileBytes / 1e6;
        const double peakMb = row.peakKb * 1024 / 1e6;
        const double limitMb = 4 * fileMb + emptyMb;
        PrintRow(players + "start-up to shown", Format("%.1f ms", row.shownMs), "1000 ms",
                 Format("%.2f", row.shownMs / kTargetShownMs), "< 1 s",
                 Holds(row.shownMs < kTargetShownMs));
        PrintRow(players + "recall", Format("%.1f us", row.recallUs), "1000 us",
                 Format("%.3f", row.recallUs / kTargetRecallUs), "< 1 ms",
                 Holds(row.recallUs < kTargetRecallUs));
        PrintRow(players + "store with journal (one calculation)", Format("%.1f us", row.storeUs),
                 "5000 us", Format("%.3f", row.storeUs / kTargetStoreUs), "< 5 ms",
                 Holds(row.storeUs < kTargetStoreUs));
        PrintRow(players + "save at close", Format("%.1f ms", row.saveMs), "", "", "", "-");
        PrintRow(players + "peak memory", Format("%.1f MB", peakMb),
                 Format("%.1f MB = 4 x %.1f + %.1f", limitMb, fileMb, emptyMb),
                 Format("%.2f", peakMb / limitMb), "< 4 x file + empty", Holds(peakMb < limitMb));
    }
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const Row& a = rows[i - 1];
        const Row& b = rows[i];
        const double sizeRatio = double(b.size) / a.size;
        const std::string step = "roster growth " + label(a.size) + " to " + label(b.size) + ": ";
        const std::pair<const char*, double Row::*> figures[] = {{"start-up", &Row::shownMs},
                                                                 {"recall", &Row::recallUs},
                                                                 {"store", &Row::storeUs},
                                                                 {"save", &Row::saveMs}};
        for (const auto& [name, field] : figures) {
            PrintRow(step + name, Format("%.2f", (b.*field / a.*field) / sizeRatio), "", "",
                     "1 = linear", "-");
        }
    }
    return allHold ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (argc == 3 && std::string(argv[1]) == "--one") {
        char* end = nullptr;
        const long size = std::strtol(argv[2], &end, 10);
        if (*end != '\0' || size < 0 || size > 10000000) {
            return Fail("the size must be a number of players from 0 to 10,000,000");
        }
        return MeasureOne(argc, argv, static_cast<int>(size));
    }
    int runs = 1;
    if (argc == 3 && std::string(argv[1]) == "--runs") {
        runs = std::atoi(argv[2]);
    }
    if ((argc != 1 && argc != 3) || runs < 1) {
        std::fprintf(stderr, "usage: roster_harness [--one PLAYERS | --runs N]\n");
        return 2;
    }
    return Drive(argc, argv, runs);
}
