#include "app/error_report.h"

#include <QMessageBox>

namespace tolvek {

QString ErrorReportText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) {
        return message + QLatin1Char('.');
    }
    return message;
}

void ShowErrorReport(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tolvek"), ErrorReportText(message),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);  // paths and file text are never markup
    box.exec();
}

}  // namespace tolvek
