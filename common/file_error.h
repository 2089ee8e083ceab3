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
        Open,      // a file that exists cannot be opened or read
        Create,    // a file cannot be created or overwritten
        Write,     // writing a file stopped short
        IniWrite,  // a value cannot be written to the settings file
    };

    FileError(Kind kind, std::string path);

    Kind kind() const { return kind_; }
    const std::string& path() const { return path_; }

    // The user-facing text for a kind of failure, with the file's path filled in.
    static std::string MessageFor(Kind kind, const std::string& path);

private:
    Kind kind_;
    std::string path_;
};

}  // namespace tolvek
