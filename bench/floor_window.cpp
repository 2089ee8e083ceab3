// The floor for the start-up figures: the least a Qt 6 Widgets program with this window's shape
// can do, an empty main window with a three-item menu bar at the window's design client size,
// shown and measured exactly as the program is (see startup_window.h).
//
// Usage: floor_window LAUNCH_NS

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <cstdio>

#include "bench/startup_window.h"

int main(int argc, char* argv[]) {
    const long long launchNs = argc == 2 ? tolvek::bench::LaunchNs(argv[1]) : 0;
    QApplication app(argc, argv);
    if (launchNs == 0) {
        std::fprintf(stderr, "usage: floor_window LAUNCH_NS\n");
        return 2;
    }
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Floor"));
    for (const char* item : {"Quit(&X)", "Run(&R)", "Clear(&C)"}) {
        window.menuBar()->addAction(QString::fromLatin1(item));
    }
    window.resize(480, 320 + window.menuBar()->sizeHint().height());
    return tolvek::bench::ShowUntilIdle(window, launchNs, window.menuBar()->actions().size());
}
