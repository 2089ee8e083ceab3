#include "common/data_files.h"

namespace tolvek {

std::string ChangeFileExt(std::string_view path, std::string_view extension, PathStyle style) {
    std::size_t dot = std::string_view::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '.') {
            dot = i;
        } else if (c == '/' || (style == PathStyle::Windows && (c == '\\' || c == ':'))) {
            dot = std::string_view::npos;
        }
    }
    std::string result(path.substr(0, dot == std::string_view::npos ? path.size() : dot));
    result.append(extension);
    return result;
}

DataFilePaths DataFilePaths::Beside(std::string_view executable, PathStyle style) {
    DataFilePaths paths;
    paths.roster = ChangeFileExt(executable, ".txt", style);
    paths.settings = ChangeFileExt(paths.roster, ".ini", style);
    paths.templ = ChangeFileExt(paths.settings, "f.txt", style);
    return paths;
}

}  // namespace tolvek
