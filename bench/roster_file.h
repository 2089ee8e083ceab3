#pragma once
// The fixture of the harnesses that measure the real window on a large roster: a roster file of
// generated players in a temporary folder, where the window of a program named "tolvek" in
// that folder reads it.

#include <QFile>
#include <QtGlobal>
#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <string>

namespace tolvek::bench {

// The harnesses draw offscreen unless QT_QPA_PLATFORM names a platform.
inline void UseOffscreenUnlessTold() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

// Writes `players` lines, line(0) to line(players - 1), each followed by CR LF, as the roster
// file in `dir`. False when it could not be written.
inline bool WriteRosterFile(const QTemporaryDir& dir, int players,
                            const std::function<std::string(int)>& line) {
    const std::string path =
        QFile::encodeName(dir.filePath(QStringLiteral("tolvek.txt"))).toStdString();
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < players; ++i) {
        out << line(i) << "\r\n";
    }
    return static_cast<bool>(out);
}

}  // namespace tolvek::bench
