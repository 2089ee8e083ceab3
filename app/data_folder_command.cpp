// The menu-bar command that shows where the data files are: it opens their folder in the
// system's file manager. Before the first save of an installed program the folder does not
// exist yet; the command then says where it will be, and creates nothing. A refused folder is
// not opened: the command says again why it is not used.

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenuBar>
#include <QUrl>

#include "app/error_report.h"
#include "app/form1.h"

namespace tolvek {

void TForm1::CreateDataFolderCommand() {
    DataFolderD1 = MainMenu1->addAction(QStringLiteral("データの場所(&D)"));
    DataFolderD1->setObjectName(QStringLiteral("DataFolderD1"));
    connect(DataFolderD1, &QAction::triggered, this, &TForm1::DataFolderD1Click);
}

void TForm1::DataFolderD1Click() {
    if (!files_.HasFiles()) {
        ShowNotice(this,
                   QStringLiteral("実行ファイルの場所がわからないため、データは保存されません。"));
        return;
    }
    if (Files().refusal) {
        ShowErrorReport(this, QString::fromUtf8(Files().refusal->Report()));
        return;
    }
    const QString folder = QString::fromUtf8(Files().folder);
    if (!QFileInfo(folder).isDir()) {
        ShowNotice(
            this,
            QStringLiteral(
                "データはまだ保存されていません。最初の保存で次のフォルダーに保存されます。\n%1")
                .arg(folder));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()))) {
        ShowErrorReport(this,
                        QStringLiteral("データのフォルダーを開けませんでした\n%1").arg(folder));
    }
}

}  // namespace tolvek
