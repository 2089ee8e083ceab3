// The cost of one calculation on the real window, offscreen, with an empty output box and with
// one that holds 10 MB of reports. Appending a report must cost the size of the report, not of
// the output box, so the two may be at most 1.5 times apart.
//
// Each figure is the median of many single calculations (the click and the repaint it causes).
// The output box is filled through its own append path, with reports the program itself made.
// Prints the figures as table rows (table_row.h). Exit status: 0 when the target holds, 1 when it
// is missed, 2 when the output box did not receive what was measured.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/controls.h"
#include "app/form1.h"
#include "bench/table_row.h"

namespace {

using Clock = std::chrono::steady_clock;
using tolvek::bench::Format;

constexpr int kCalculations = 301;  // per figure
constexpr std::size_t kFullBytes = 10'000'000;
constexpr std::size_t kChunkBytes = 1'000'000;
constexpr double kTargetRatio = 1.5;

int Fail(const char* what) {
    std::fprintf(stderr, "calculate_harness: %s\n", what);
    return 2;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times single calculations; each must append one report to the output box.
bool TimeCalculations(tolvek::TForm1& form, std::vector<double>& microseconds) {
    QTextDocument* memo = form.Memo1->document();
    for (int i = 0; i < kCalculations; ++i) {
        form.Edit1->setText(QString::number(i % 100));
        form.Edit2->setText(QString::number(i % 7));
        QApplication::processEvents();
        const int before = memo->characterCount();
        const Clock::time_point start = Clock::now();
        form.Button1->click();
        QApplication::processEvents();  // the repaint is part of what the user waits for
        microseconds.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (memo->characterCount() <= before) {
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
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        return Fail("cannot create a temporary folder");
    }
    tolvek::TForm1 form(dir.filePath(QStringLiteral("tolvek")));
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        return Fail("the window was never shown");
    }
    if (!form.Memo1->document()->isEmpty()) {
        return Fail("the output box is not empty at start");
    }

    std::vector<double> empty;
    if (!TimeCalculations(form, empty)) {
        return Fail("a calculation did not append its report");
    }

    // A megabyte of the reports the calculations above wrote, appended until the box holds 10 MB.
    const std::string reports = form.Memo1->Text() + "\r\n";
    std::string chunk;
    while (chunk.size() < kChunkBytes) {
        chunk += reports;
    }
    std::size_t appended = reports.size();
    while (appended < kFullBytes) {
        form.Memo1->AppendAndShowEnd(chunk);
        appended += chunk.size();
        QApplication::processEvents();
    }
    const std::size_t memoBytes = form.Memo1->Text().size();
    if (memoBytes < kFullBytes) {
        std::fprintf(stderr, "the output box holds %zu bytes\n", memoBytes);
        return Fail("the output box was not filled to 10 MB");
    }

    std::vector<double> full;
    if (!TimeCalculations(form, full)) {
        return Fail("a calculation did not append its report");
    }
    const double emptyUs = Median(empty);
    const double fullUs = Median(full);
    const double ratio = fullUs / emptyUs;
    const bool holds = ratio <= kTargetRatio;
    tolvek::bench::PrintRow("one calculation: empty output box", Format("%.0f us", emptyUs), "", "",
                            "", "-");
    tolvek::bench::PrintRow(Format("one calculation: %.1f MB output box", memoBytes / 1e6),
                            Format("%.0f us", fullUs), Format("%.0f us empty", emptyUs),
                            Format("%.2f", ratio), Format("<= %.1f x empty", kTargetRatio),
                            tolvek::bench::Holds(holds));
    std::printf("calculations per figure: %d\n", kCalculations);
    form.hide();
    return holds ? 0 : 1;
}
