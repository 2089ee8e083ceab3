#pragma once
// What the player list asks of the main window: the commands on stored players that read or
// write the window's boxes, and the places the list keeps in the window's files. The list
// changes the roster only through these and the roster session; it never sees the window.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/file_error.h"
#include "store/session_files.h"

class QWidget;

namespace tolvek {

struct CsvImport;

class PlayerCommands {
public:
    // Recalls line `line` into the boxes as picking its name does.
    virtual void RecallLine(std::size_t line) = 0;
    // Removes the lines after one question that names the player, or how many players go;
    // true when they were removed.
    virtual bool DeletePlayers(std::vector<std::size_t> lines, QWidget* asker) = 0;
    // Writes the window's type and abilities into line `line`, under `name`.
    virtual void OverwriteLine(std::size_t line, const std::string& name) = 0;
    // Stores the players a CSV file gave, after reporting the rows that could not be read and
    // asking once what to do with names already stored. True when anything was stored.
    virtual bool ImportPlayers(const CsvImport& read, QWidget* asker) = 0;

    // Shows the players of `lines` (in that order) side by side in the comparison window.
    virtual void ComparePlayers(const std::vector<std::size_t>& lines) = 0;

    // Why a file the user named for an export may not be written: it is this program or one
    // of its own files; none when it may.
    virtual std::optional<FileError> OwnFileRefusalFor(const std::string& path) const = 0;
    // Another window's place in the settings file.
    virtual std::optional<WindowSettings> SettingsOf(const WindowSection& window) const = 0;
    virtual void WriteSettingsOf(const WindowSection& window,
                                 const WindowPlacement& placement) = 0;

protected:
    ~PlayerCommands() = default;
};

}  // namespace tolvek
