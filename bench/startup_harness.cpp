// Start-up time and peak memory of the program against the floor window (floor_window), each
// measurement in a fresh process, runs interleaved so that a busy machine weighs on all alike:
//   - the floor: an empty main window with a three-item menu bar;
//   - the program with no data files beside it;
//   - the program with its three data files as a first run writes them.
// Time runs from just before this process starts the probe to the probe's event loop being idle
// after the first paint, so loading the libraries and the program's static set-up count too.
//
// Usage: startup_harness [--runs N]   (N at least 5, default 9)
// Prints the figures as table rows (table_row.h). Exit status: 0 when every target holds, 1 when
// one is missed, 2 when a probe failed or did not do what was measured.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/table_row.h"

namespace {

using tolvek::bench::Format;
using tolvek::bench::Holds;
using tolvek::bench::PrintRow;

constexpr double kTargetRatio = 1.2;
// The built-in roster lists three players; the floor's menu bar has three items.
constexpr long kExpectedCheck = 3;
const QStringList kDataFiles = {QStringLiteral("tolvek.txt"), QStringLiteral("tolvekf.txt"),
                                QStringLiteral("tolvek.ini")};

struct Sample {
    double shownMs = 0;
    double peakMb = 0;
};

long long SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool RunProbe(const QString& program, QStringList extra, Sample& sample) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    extra.prepend(QString::number(SteadyNowNs()));
    child.start(program, extra);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        std::fprintf(stderr, "startup_harness: %s failed\n", qPrintable(program));
        return false;
    }
    long long shownUs = 0;
    long peakKb = 0, check = 0;
    int paints = 0;
    const QByteArray out = child.readAllStandardOutput();
    if (std::sscanf(out.constData(), "%lld %ld %d %ld", &shownUs, &peakKb, &paints, &check) != 4 ||
        shownUs <= 0 || peakKb <= 0 || paints <= 0 || check != kExpectedCheck) {
        std::fprintf(stderr, "startup_harness: %s printed \"%s\"\n", qPrintable(program),
                     out.trimmed().constData());
        return false;
    }
    sample.shownMs = shownUs / 1000.0;
    sample.peakMb = peakKb * 1024 / 1e6;
    return true;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Series {
    std::vector<double> shown, peak;
    void Add(const Sample& s) {
        shown.push_back(s.shownMs);
        peak.push_back(s.peakMb);
    }
};

bool OnlyDataFiles(const QString& folder, bool expectPresent) {
    for (const QString& name : kDataFiles) {
        const QFileInfo file(QDir(folder).filePath(name));
        if (file.exists() != expectPresent || (expectPresent && file.size() == 0)) {
            std::fprintf(stderr, "startup_harness: %s %s\n", qPrintable(file.filePath()),
                         expectPresent ? "is missing or empty" : "should not exist");
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QCoreApplication app(argc, argv);
    int runs = 9;
    if (argc == 3 && std::string(argv[1]) == "--runs") {
        runs = std::atoi(argv[2]);
    } else if (argc != 1) {
        runs = 0;
    }
    if (runs < 5) {
        std::fprintf(stderr, "usage: startup_harness [--runs N]  (N at least 5)\n");
        return 2;
    }
    const QString here = QCoreApplication::applicationDirPath();
    const QString floor = QDir(here).filePath(QStringLiteral("floor_window"));
    const QString probe = QDir(here).filePath(QStringLiteral("startup_probe"));

    // The default files: what a first run leaves behind when its window is closed.
    QTemporaryDir withFiles;
    QTemporaryDir withoutFiles;
    if (!withFiles.isValid() || !withoutFiles.isValid()) {
        std::fprintf(stderr, "startup_harness: cannot create a temporary folder\n");
        return 2;
    }
    const QString defaultsExe = withFiles.filePath(QStringLiteral("tolvek"));
    const QString bareExe = withoutFiles.filePath(QStringLiteral("tolvek"));
    Sample first;
    if (!RunProbe(probe, {defaultsExe, QStringLiteral("--close")}, first) ||
        !OnlyDataFiles(withFiles.path(), true)) {
        return 2;
    }

    Series floorRuns, bareRuns, defaultRuns;
    for (int r = 0; r < runs; ++r) {
        Sample s;
        if (!RunProbe(floor, {}, s))
            return 2;
        floorRuns.Add(s);
        // A run that does not close the window writes nothing, so the folder stays bare.
        if (!OnlyDataFiles(withoutFiles.path(), false) || !RunProbe(probe, {bareExe}, s))
            return 2;
        bareRuns.Add(s);
        if (!RunProbe(probe, {defaultsExe}, s) || !OnlyDataFiles(withFiles.path(), true))
            return 2;
        defaultRuns.Add(s);
    }

    const double floorShown = Median(floorRuns.shown);
    const double floorPeak = Median(floorRuns.peak);
    PrintRow("start-up to idle: floor window", Format("%.1f ms", floorShown), "", "", "", "-");
    bool allHold = true;
    const auto compare = [&](const char* figure, double value, double reference, const char* unit) {
        const double ratio = value / reference;
        const bool holds = ratio <= kTargetRatio;
        allHold = allHold && holds;
        PrintRow(figure, Format("%.1f %s", value, unit), Format("%.1f %s floor", reference, unit),
                 Format("%.2f", ratio), Format("<= %.1f x floor", kTargetRatio), Holds(holds));
    };
    compare("start-up to idle: no data files", Median(bareRuns.shown), floorShown, "ms");
    compare("start-up to idle: default files", Median(defaultRuns.shown), floorShown, "ms");
    PrintRow("peak memory: floor window", Format("%.1f MB", floorPeak), "", "", "", "-");
    compare("peak memory: no data files", Median(bareRuns.peak), floorPeak, "MB");
    compare("peak memory: default files", Median(defaultRuns.peak), floorPeak, "MB");
    std::printf("runs per figure: %d\n", runs);
    return allHold ? 0 : 1;
}
