#include "app/error_report.h"

#include <QMessageBox>
#include <cstdio>

namespace tolvek {
namespace {

bool unattended = false;

}  // namespace

QString ErrorReportText(const QString& message) {
    const qsizetype lineEnd = message.indexOf(QLatin1Char('\n'));
    QString first = lineEnd < 0 ? message : message.left(lineEnd);
    if (!first.isEmpty() && first.back() > QLatin1Char('.')) {
        first += QLatin1Char('.');
    }
    return lineEnd < 0 ? first : first + message.mid(lineEnd);
}

void ShowErrorReport(QWidget* parent, const QString& message) {
    if (unattended) {
        std::fprintf(stderr, "Tolvek: %s\n", ErrorReportText(message).toUtf8().constData());
        std::fflush(stderr);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tolvek"), ErrorReportText(message),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);  // paths and file text are never markup
    box.exec();
}

void EndUnattended() {
    unattended = true;
}

bool Unattended() {
    return unattended;
}

}  // namespace tolvek
