#include <QApplication>

#include "app/form1.h"
#include "app/start_up.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    tolvek::SetUpApplication();
    if (!tolvek::SystemCanKeepTheFiles()) {
        return 1;
    }
    tolvek::TForm1 form(QApplication::applicationFilePath());
    form.show();
    return QApplication::exec();
}
