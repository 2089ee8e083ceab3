#pragma once
// Shared by the two start-up probes, so that the program and the floor window are shown and
// measured in exactly the same way: show the window, wait until the platform has exposed it,
// then let the event loop run until it has nothing left to do (a zero-timer fires only after the
// events already queued, the first paint included). At that point the probe prints
//   <microseconds since launch> <peak resident kB> <paint events> <check>
// where the launch time is the steady clock reading the starting process took just before it
// started this one (the steady clock is system-wide, so both processes read the same clock).

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/table_row.h"

namespace tolvek::bench {

inline long long SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Counts the paint events the window itself receives, to prove that it was really drawn.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

inline long long LaunchNs(const char* text) {
    char* end = nullptr;
    const long long ns = std::strtoll(text, &end, 10);
    return *end == '\0' && ns > 0 ? ns : 0;
}

// Shows `window` and prints the figures once the loop is idle; `check` is a number the starting
// process verifies (what the window holds). Returns the process's exit status.
inline int ShowUntilIdle(QWidget& window, long long launchNs, long check) {
    PaintCounter counter;
    window.installEventFilter(&counter);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window was never exposed\n");
        return 2;
    }
    long long idleNs = 0;
    QTimer::singleShot(0, &window, [&idleNs] {
        idleNs = SteadyNowNs();
        QApplication::exit(0);  // quit() would close the window, which saves the data files
    });
    QApplication::exec();
    if (idleNs == 0 || !window.isVisible() || counter.paints == 0) {
        std::fprintf(stderr,
                     "the window was not shown and painted (idle %lld, visible %d, paints %d)\n",
                     idleNs, int(window.isVisible()), counter.paints);
        return 2;
    }
    window.removeEventFilter(&counter);
    std::printf("%lld %ld %d %ld\n", (idleNs - launchNs) / 1000, PeakResidentKb(), counter.paints,
                check);
    std::fflush(stdout);
    return 0;
}

}  // namespace tolvek::bench
