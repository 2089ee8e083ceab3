/*
 * Puts messages and questions in modal boxes that hold up the caller until answered, and can send
 * reports to standard error instead. A permanent flag and a count of live scopes decide that for
 * error reports: either one is enough.
 */
#include "app/error_report.h"

#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

namespace tolvek {
namespace {

bool unattended = false;  // for good: the program is being ended
// A count, not a flag, so that scopes can nest: with two alive, ending one leaves 1 and the state
// holds.
int unattendedScopes = 0;

}  // namespace

QString ErrorReportText(const QString& message) {
    const qsizetype lineEnd = message.indexOf(QLatin1Char('\n'));
    QString first = lineEnd < 0 ? message : message.left(lineEnd);
    // Compares code units: "Cannot open\n/tmp/a" becomes "Cannot open.\n/tmp/a", while a first
    // line ending in ".", "!" or ")" gains nothing.
    if (!first.isEmpty() && first.back() > QLatin1Char('.')) {
        first += QLatin1Char('.');
    }
    // The rest starts at the line break itself, so the break is kept.
    return lineEnd < 0 ? first : first + message.mid(lineEnd);
}

void ShowErrorReport(QWidget* parent, const QString& message) {
    if (Unattended()) {
        std::fprintf(stderr, "Tolvek: %s\n", ErrorReportText(message).toUtf8().constData());
        std::fflush(stderr);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tolvek"), ErrorReportText(message),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);  // paths and file text are never markup
    box.exec();
}

void ShowNotice(QWidget* parent, const QString& message) {
    if (unattended) {
        std::fprintf(stderr, "Tolvek: %s\n", message.toUtf8().constData());
        std::fflush(stderr);
        return;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Tolvek"), message, QMessageBox::Ok,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool AskBeforeLoss(QWidget* parent, QMessageBox::Icon icon, const QString& question,
                   const QString& yes, const QString& no) {
    QMessageBox box(icon, QStringLiteral("Tolvek"), question, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* yesButton = box.addButton(yes, QMessageBox::YesRole);
    QPushButton* noButton = box.addButton(no, QMessageBox::NoRole);
    box.setDefaultButton(noButton);
    box.setEscapeButton(noButton);
    box.exec();
    // Closing the box by its window frame counts as the escape button, so it gives false.
    return box.clickedButton() == yesButton;
}

void EndUnattended() {
    unattended = true;
}

bool Unattended() {
    return unattended || unattendedScopes > 0;
}

UnattendedScope::UnattendedScope() {
    ++unattendedScopes;
}

UnattendedScope::~UnattendedScope() {
    --unattendedScopes;
}

}  // namespace tolvek
