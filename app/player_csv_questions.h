#pragma once
// What reading players from a CSV file asks the user before anything changes: about the rows
// that cannot be read, and about names the roster already holds.

#include <optional>

#include "store/player_import.h"
#include "store/roster.h"

class QWidget;

namespace tolvek {

// Reports what cannot be read and asks what to do with names `roster` already holds; none
// when nothing is to change (the user said so, or the file held no player).
std::optional<ImportEdits> AskWhatToImport(QWidget* asker, const CsvImport& read,
                                           const Roster& roster);

}  // namespace tolvek
