#include "app/start_up.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

#include "app/error_report.h"
#include "app/fonts.h"
#include "app/message_box_copy.h"
#include "common/cp932.h"

namespace tolvek {

namespace {

// Qt's own texts (a text box's context menu, standard buttons) in Japanese like every other
// text of the window, whatever the system's language. The file beside the program comes
// first: on Windows the program is shipped with it; elsewhere Qt's installed translations
// hold it. Without either the texts stay English.
void LoadQtTranslation() {
    auto* translator = new QTranslator(qApp);
    const QString file = QStringLiteral("qtbase_ja");
    for (const QString& folder : {QCoreApplication::applicationDirPath(),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        if (translator->load(file, folder)) {
            QCoreApplication::installTranslator(translator);
            return;
        }
    }
    delete translator;
}

}  // namespace

void SetUpApplication() {
    QApplication::setApplicationName(QStringLiteral("Tolvek"));
    // The installed menu entry's name: a Wayland desktop matches the window to the entry's
    // icon and name through it.
    QGuiApplication::setDesktopFileName(QStringLiteral(TOLVEK_APP_ID));
    QApplication::setFont(FormFont());
    LoadQtTranslation();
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
