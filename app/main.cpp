#include <QApplication>

#include "app/form1.h"
#include "app/input_method.h"
#include "app/start_up.h"

int main(int argc, char* argv[]) {
    tolvek::ChooseInputContext();
    QApplication application(argc, argv);
    tolvek::SetUpApplication();
    tolvek::TForm1 form(QApplication::applicationFilePath());
    form.show();
    return QApplication::exec();
}
