#include <QApplication>

#include "app/command_line.h"
#include "app/input_method.h"
#include "app/session_end.h"
#include "app/start_up.h"

int main(int argc, char* argv[]) {
    // Before anything of the window: --help and --version need no display.
    if (const std::optional<int> status = tolvek::AnswerCommandLine(argc, argv)) {
        return *status;
    }
    tolvek::ChooseInputContext();
    tolvek::PrepareProcess();
    QApplication application(argc, argv);
    tolvek::SetUpApplication();
    if (!tolvek::SystemCanKeepTheFiles()) {
        return 1;
    }
    return tolvek::RunMainWindow();
}
