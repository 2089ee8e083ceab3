#pragma once
// What reading players from a CSV file asks the user before anything changes: about the rows
// that cannot be read, and about names the roster already holds.

#include <optional>
#include <string_view>
#include <vector>

#include "store/roster.h"

class QWidget;

namespace tolvek {

struct CsvImport;

// The roster edits a file read in makes, all at once.
struct ImportEdits {
    std::vector<Roster::Replacement> overwritten;  // stored players given the file's abilities
    std::vector<std::string_view> added;           // new players, in the file's order
};

// Reports what cannot be read and asks what to do with names `roster` already holds; none
// when nothing is to change (the user said so, or the file held no player).
std::optional<ImportEdits> AskWhatToImport(QWidget* asker, const CsvImport& read,
                                           const Roster& roster);

}  // namespace tolvek
