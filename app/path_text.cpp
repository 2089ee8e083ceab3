/*
 * Converts paths between QString and bytes, as UTF-8 on Windows and in Qt's file-name encoding
 * elsewhere; the two functions must stay each other's inverse.
 */
#include "app/path_text.h"

#include <QByteArray>
#include <QFile>

namespace tolvek {

std::string PathBytes(const QString& path) {
#ifdef _WIN32
    return path.toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

QString PathText(std::string_view bytes) {
    const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
#ifdef _WIN32
    return QString::fromUtf8(raw);
#else
    return QFile::decodeName(raw);
#endif
}

}  // namespace tolvek
