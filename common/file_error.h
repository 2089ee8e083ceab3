#pragma once
// The one error type for failed file operations. The core libraries throw it; only the window
// shows it. Messages are UTF-8 because they embed file-system paths; they are shown to the
// user and never written into a data file.

#include <stdexcept>
#include <string>

namespace tolvek {

class FileError : public std::runtime_error {
public:
    enum class Kind {
        Open,        // a file that exists cannot be opened or read
        Create,      // a file cannot be created or overwritten
        Write,       // writing a file stopped short
        IniWrite,    // a value cannot be written to the settings file
        DataFolder,  // the data folder may hold no data (another user's, or open to others)
    };

    // `reason` says why, in the system's words where the system gave one (see SystemReason).
    FileError(Kind kind, std::string path, std::string reason = {});

    Kind kind() const { return kind_; }
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }

    // The sentence for this kind of failure (what()), then on a second line the path and the
    // reason: "sentence\npath: reason".
    std::string Report() const;

    // The user-facing sentence for a kind of failure, with the file's path filled in.
    static std::string MessageFor(Kind kind, const std::string& path);

private:
    Kind kind_;
    std::string path_;
    std::string reason_;
};

// The description of an error number: the C library's (strerror), in the language of the user's
// locale, on POSIX systems. On Windows, where the C library knows only English and the
// system's own reasons are in the user's language, the program's own Japanese words.
std::string SystemReason(int error);

// Reasons the system has no error number for.
inline constexpr const char* kNotARegularFile = "通常のファイルではありません";
inline constexpr const char* kIsTheProgramItself = "このプログラム自身の実行ファイルです";
inline constexpr const char* kNotOwnFile =
    "このユーザーのファイルでないか、ほかのユーザーも書き込めるファイルです";
inline constexpr const char* kLockedByAnotherProgram =
    "ほかの Tolvek がこのファイルを保存し終えるのを待ちましたが、終わりませんでした";

}  // namespace tolvek
