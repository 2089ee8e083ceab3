// The program's start-up as its own entry does it (application object, set-up, main window,
// show), measured exactly as the floor window is (see startup_window.h).
//
// Usage: startup_probe LAUNCH_NS EXECUTABLE_PATH [--close]
// The data files are those beside EXECUTABLE_PATH. With --close the window is closed once idle,
// which writes the three data files as a first run leaves them.

#include <QApplication>
#include <cstdio>
#include <cstring>

#include "app/controls.h"
#include "app/form1.h"
#include "app/session_end.h"
#include "app/start_up.h"
#include "bench/startup_window.h"

int main(int argc, char* argv[]) {
    const long long launchNs = argc >= 3 ? tolvek::bench::LaunchNs(argv[1]) : 0;
    const bool closeAfter = argc == 4 && std::strcmp(argv[3], "--close") == 0;
    tolvek::PrepareProcess();
    QApplication application(argc, argv);
    if (launchNs == 0 || argc > 4 || (argc == 4 && !closeAfter)) {
        std::fprintf(stderr, "usage: startup_probe LAUNCH_NS EXECUTABLE_PATH [--close]\n");
        return 2;
    }
    tolvek::SetUpApplication();
    // Set up as the entry does, but not given the window: the probe ends its event loop with
    // the window open, which the program takes for the end of the session (and saves).
    tolvek::SessionEnd sessionEnd;
    tolvek::TForm1 form(QString::fromLocal8Bit(argv[2]));
    // The selector's entries show that the roster was loaded and listed.
    const int status = tolvek::bench::ShowUntilIdle(form, launchNs, form.ComboBox1->count());
    if (status == 0 && closeAfter && !form.close()) {
        std::fprintf(stderr, "the window did not close\n");
        return 2;
    }
    return status;
}
