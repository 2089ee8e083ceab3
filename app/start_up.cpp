#include "app/start_up.h"

#include <QApplication>

#include "app/fonts.h"
#include "app/message_box_copy.h"

namespace tolvek {

void SetUpApplication() {
    QApplication::setApplicationName(QStringLiteral("Tolvek"));
    QApplication::setFont(FormFont());
    LetMessageBoxesCopyTheirText();
}

}  // namespace tolvek
