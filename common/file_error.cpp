#include "common/file_error.h"

namespace tolvek {

FileError::FileError(Kind kind, std::string path)
    : std::runtime_error(MessageFor(kind, path)), kind_(kind), path_(std::move(path)) {}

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
    }
    return path;
}

}  // namespace tolvek
