#include <QApplication>

#include "app/form1.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvek"));
    tolvek::TForm1 form(QApplication::applicationFilePath());
    form.show();
    return QApplication::exec();
}
