/*
 * Composes the user's sentence when the error is made, so what() holds it from then on, and Report
 * adds the path and reason.
 */
#include "common/file_error.h"

namespace tolvek {

// The base class is initialised first, so MessageFor reads `path` before it is moved into path_.
FileError::FileError(Kind kind, std::string path, std::string reason)
    : std::runtime_error(MessageFor(kind, path)),
      kind_(kind),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

std::string FileError::Report() const {
    std::string report = what();
    report += '\n';
    report += path_;
    if (!reason_.empty()) {
        report += ": ";
        report += reason_;
    }
    return report;
}

std::string FileError::MessageFor(Kind kind, const std::string& path) {
    switch (kind) {
        case Kind::Open:
            return "ファイル " + path + " は開けません";
        case Kind::Create:
            return "ファイル " + path + " を作成できません";
        case Kind::Write:
            return "ストリームへの書き込みエラー";
        case Kind::IniWrite:
            return path + " に書き込めません";
        case Kind::DataFolder:
            return "データのフォルダー " + path + " は使えません";
    }
    // Reached only by a value outside the enumerators.
    return path;
}

}  // namespace tolvek
