// Runs 10,000 calculations on the real window, offscreen, and compares the cost of the first
// thousand with the last thousand, when the output box holds about a megabyte of reports.
// Appending a report must cost the size of the report, not of the output box.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "app/controls.h"
#include "app/form1.h"

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 2;
    }
    tolvek::TForm1 form(dir.filePath(QStringLiteral("tolvek")));
    form.show();
    QApplication::processEvents();

    constexpr int kRuns = 10000;
    constexpr int kBlock = 1000;
    using Clock = std::chrono::steady_clock;
    double first = 0;
    double last = 0;
    Clock::time_point blockStart = Clock::now();
    for (int i = 0; i < kRuns; ++i) {
        form.Edit1->setText(QString::number(i % 100));
        form.Edit8->setText(QStringLiteral("選手%1").arg(i));  // every run stores a player too
        form.Button1->click();
        if ((i + 1) % kBlock == 0) {
            QApplication::processEvents();
            const double perRun =
                std::chrono::duration<double, std::micro>(Clock::now() - blockStart).count() /
                kBlock;
            if (i + 1 == kBlock) first = perRun;
            if (i + 1 == kRuns) last = perRun;
            blockStart = Clock::now();
        }
    }
    const std::size_t memoBytes = form.Memo1->Text().size();
    if (memoBytes < 100000) {
        std::fprintf(stderr, "the output box holds only %zu bytes: the calculations did not run\n",
                     memoBytes);
        return 2;
    }
    const double ratio = last / first;
    std::printf("calculations          %d\n", kRuns);
    std::printf("output box at the end %.2f MB\n", memoBytes / 1e6);
    std::printf("first thousand        %.1f us per calculation\n", first);
    std::printf("last thousand         %.1f us per calculation\n", last);
    std::printf("ratio last/first      %.2f (at most 1.50)\n", ratio);
    form.hide();
    return ratio <= 1.5 ? 0 : 1;
}
