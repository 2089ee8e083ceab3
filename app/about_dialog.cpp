// What the バージョン情報 box says: the program's version, data folder and licences.

#include "app/about_dialog.h"

#include <QCoreApplication>
#include <QDir>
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

// The Windows program carries Qt's DLLs and the compiler's runtime beside itself, with their
// licence texts (scripts/build-windows puts them in "licenses"); elsewhere the system's packages
// bring the libraries and their licences.
QString ShippedLibrariesSection() {
#ifdef _WIN32
    return QStringLiteral(
               "  MinGW-w64 のランタイム (libstdc++, libgcc): GPL-3.0-or-later WITH "
               "GCC-exception-3.1 / winpthreads: MIT\n"
               "  使用許諾の全文と Qt のソースの入手先: %1\n")
        .arg(QDir::toNativeSeparators(QCoreApplication::applicationDirPath() +
                                      QStringLiteral("/licenses")));
#else
    return {};
#endif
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
        .arg(QString::fromLatin1(qVersion())) +
           ShippedLibrariesSection();
}

}  // namespace

QString AboutText(const DataFilePaths* files) {
    return QStringLiteral("Tolvek %1\n野球選手の能力の伸びを計算します。\n\n%2\n%3")
        .arg(QStringLiteral(TOLVEK_VERSION), DataSection(files), LicenceSection());
}

}  // namespace tolvek
