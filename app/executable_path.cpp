#include "app/executable_path.h"

#include "app/path_text.h"

#include <QCoreApplication>
#include <QFile>

#include "common/file_error.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>
#elif defined(__linux__)
#include <unistd.h>

#include <cerrno>
#endif

namespace tolvek {

#ifdef _WIN32
namespace {

std::string LastWindowsReason() {
    wchar_t* text = nullptr;
    const DWORD size = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, GetLastError(), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString reason = QString::fromWCharArray(text, static_cast<qsizetype>(size)).trimmed();
    LocalFree(text);
    return reason.toStdString();
}

}  // namespace

ExecutablePath ThisExecutable() {
    // The system's own record of the module this process runs, as wide characters: the data
    // files' names are built from it in UTF-8 and opened as wide characters again, so a name
    // that the ANSI code page cannot hold still names the right files.
    std::vector<wchar_t> path(MAX_PATH);
    while (true) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return {std::nullopt, "GetModuleFileNameW: " + LastWindowsReason()};
        }
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);  // the name was cut: ask again, with more room
    }
    // A name with a lone surrogate has no UTF-8 form; a replaced character would name other
    // files, so such a path counts as unknown.
    const int size =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, path.data(),
                            static_cast<int>(path.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return {std::nullopt, "WideCharToMultiByte: " + LastWindowsReason()};
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                        bytes.data(), size, nullptr, nullptr);
    return {bytes, {}};
}
#elif defined(__linux__)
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
    return {PathBytes(path), {}};
}
#endif

ExecutablePath ExecutableAt(const QString& path) {
    return {PathBytes(path), {}};
}

}  // namespace tolvek
