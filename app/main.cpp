#include <QApplication>

#include "app/input_method.h"
#include "app/session_end.h"
#include "app/start_up.h"

int main(int argc, char* argv[]) {
    tolvek::ChooseInputContext();
    tolvek::PrepareProcess();
    QApplication application(argc, argv);
    tolvek::SetUpApplication();
    if (!tolvek::SystemCanKeepTheFiles()) {
        return 1;
    }
    return tolvek::RunMainWindow();
}
