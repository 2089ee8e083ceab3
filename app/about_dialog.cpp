// What the バージョン情報 box says: the program's version, data folder and licences.

#include "app/about_dialog.h"

#include <QFileInfo>
#include <QtGlobal>

#include "common/data_files.h"

namespace tolvek {
namespace {

QString NameIn(const std::string& path) {
    return QFileInfo(QString::fromUtf8(path)).fileName();
}

QString DataSection(const DataFilePaths* files) {
    if (files == nullptr) {
        return QStringLiteral(
            "データの場所: 実行ファイルの場所がわからないため、データは保存されません。\n");
    }
    return QStringLiteral("データの場所:\n  %1\n  名簿 %2 / テンプレート %3 / 設定 %4\n")
        .arg(QString::fromUtf8(files->folder), NameIn(files->roster), NameIn(files->templ),
             NameIn(files->settings));
}

// The program's licence as its package declares it (LicenseRef-proprietary), and the LGPL
// notice that Qt's licence asks of a program linking Qt's libraries.
QString LicenceSection() {
    return QStringLiteral(
               "使用許諾:\n"
               "  Tolvek: LicenseRef-proprietary\n"
               "  Copyright 2026 Tolvek developers. All rights reserved. The copyright holders "
               "grant no licence beyond running the program as it is distributed.\n"
               "  Qt %1: GNU Lesser General Public License version 3 (LGPL-3.0-only)\n"
               "  Copyright The Qt Company Ltd. and other contributors.\n"
               "  Tolvek は Qt のライブラリを共有ライブラリとして使っています。\n"
               "  詳しくは「Qt について」をご覧ください。\n")
        .arg(QString::fromLatin1(qVersion()));
}

}  // namespace

QString AboutText(const DataFilePaths* files) {
    return QStringLiteral("Tolvek %1\n野球選手の能力の伸びを計算します。\n\n%2\n%3")
        .arg(QStringLiteral(TOLVEK_VERSION), DataSection(files), LicenceSection());
}

}  // namespace tolvek
