#pragma once
// Shared by the two start-up probes, so that the program and the floor window are shown and
// measured in exactly the same way: show the window, run the event loop until the window's first
// paint, then until the loop has nothing left to do (a zero-timer queued at that paint fires
// only after the events already queued). At that point the probe prints
//   <microseconds since launch> <peak resident kB> <paint events> <check>
// where the launch time is the steady clock reading the starting process took just before it
// started this one (the steady clock is system-wide, so both processes read the same clock).

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "bench/table_row.h"

namespace tolvek::bench {

inline long long SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Counts the paint events the window itself receives, to prove that it was really drawn, and
// at the first one queues a zero-timer: it fires once the loop has handled everything already
// queued, the rest of that paint and its flush included, which is when the window is idle.
class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(std::function<void()> onIdle) : onIdle_(std::move(onIdle)) {}
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && ++paints == 1) {
            QTimer::singleShot(0, this, onIdle_);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onIdle_;
};

inline long long LaunchNs(const char* text) {
    char* end = nullptr;
    const long long ns = std::strtoll(text, &end, 10);
    return *end == '\0' && ns > 0 ? ns : 0;
}

// Shows `window` and prints the figures once the loop is idle; `check` is a number the starting
// process verifies (what the window holds). Returns the process's exit status.
inline int ShowUntilIdle(QWidget& window, long long launchNs, long check) {
    long long idleNs = 0;
    PaintWatcher watcher([&idleNs] {
        idleNs = SteadyNowNs();
        QApplication::exit(0);  // quit() would close the window, which saves the data files
    });
    window.installEventFilter(&watcher);
    // Waiting for the first paint is event-driven: polling for the exposure (as Qt Test's
    // qWaitForWindowExposed does) sleeps 10 ms whenever the first pass finds the window not yet
    // exposed, which would add 0 or 10 ms at random to a figure of some 50 ms.
    QTimer::singleShot(10000, &window, [] { QApplication::exit(3); });  // never painted
    window.show();
    const int loop = QApplication::exec();
    const bool exposed = window.windowHandle() && window.windowHandle()->isExposed();
    if (loop != 0 || idleNs == 0 || !window.isVisible() || !exposed || watcher.paints == 0) {
        std::fprintf(stderr,
                     "the window was not shown and painted (idle %lld, visible %d, exposed %d, "
                     "paints %d)\n",
                     idleNs, int(window.isVisible()), int(exposed), watcher.paints);
        return 2;
    }
    window.removeEventFilter(&watcher);
    std::printf("%lld %ld %d %ld\n", (idleNs - launchNs) / 1000, PeakResidentKb(), watcher.paints,
                check);
    std::fflush(stdout);
    return 0;
}

}  // namespace tolvek::bench
