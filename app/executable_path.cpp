#include "app/executable_path.h"

#include <QCoreApplication>
#include <QFile>

#include "common/file_error.h"

#ifdef __linux__
#include <unistd.h>

#include <cerrno>
#endif

namespace tolvek {

#ifdef __linux__
ExecutablePath ThisExecutable() {
    // The kernel's own record of the file this process runs. Qt's path is decoded to Unicode
    // and back, which changes names that are not UTF-8, and it falls back to the current
    // folder when the link cannot be read.
    constexpr const char* kLink = "/proc/self/exe";
    std::string path(256, '\0');
    while (true) {
        const ssize_t n = ::readlink(kLink, path.data(), path.size());
        if (n < 0) {
            return {std::nullopt, std::string(kLink) + ": " + SystemReason(errno)};
        }
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return {path, {}};
        }
        path.resize(path.size() * 2);  // the link may have been cut: read again, larger
    }
}
#else
ExecutablePath ThisExecutable() {
    const QString path = QCoreApplication::applicationFilePath();
    if (path.isEmpty()) {
        return {std::nullopt, "QCoreApplication::applicationFilePath()"};
    }
    return {QFile::encodeName(path).toStdString(), {}};
}
#endif

}  // namespace tolvek
