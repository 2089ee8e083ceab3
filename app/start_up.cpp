#include "app/start_up.h"

#include <QApplication>

#include "app/fonts.h"

namespace tolvek {

void SetUpApplication() {
    QApplication::setApplicationName(QStringLiteral("Tolvek"));
    QApplication::setFont(FormFont());
}

}  // namespace tolvek
