#include "app/start_up.h"

#include <QApplication>

#include <cstdio>

#include "app/error_report.h"
#include "app/fonts.h"
#include "app/message_box_copy.h"
#include "common/cp932.h"

namespace tolvek {

void SetUpApplication() {
    QApplication::setApplicationName(QStringLiteral("Tolvek"));
    QApplication::setFont(FormFont());
    LetMessageBoxesCopyTheirText();
}

bool SystemCanKeepTheFiles() {
    if (Cp932ConversionAvailable()) {
        return true;
    }
    const QString message = QStringLiteral(
        "このシステムでは Shift-JIS (CP932) の文字を変換できないため、Tolvek を起動できません");
    std::fprintf(stderr, "tolvek: this system cannot convert Shift-JIS (CP932) text\n");
    ShowErrorReport(nullptr, message);
    return false;
}

}  // namespace tolvek
