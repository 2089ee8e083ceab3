#pragma once
// The player roster: one player per line, "name=code meet power run defense", in file order.
// Lines of any other form are kept as they are and written back unchanged.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/string_list.h"

namespace tolvek {

// The three players a new roster starts with.
TStringList BuiltInRoster();

// The name a line is listed under: the text before its first "=", when that is not empty.
std::optional<std::string_view> DisplayName(std::string_view line);

// What recalling a player line puts into the window. The four ability texts are taken as they
// stand in the line, unchecked; a short line leaves the missing ones empty.
struct RecalledPlayer {
    std::optional<int> typeIndex;  // none when the type code is not 1-5
    std::string meet, power, run, defense;
    friend bool operator==(const RecalledPlayer&, const RecalledPlayer&) = default;
};

// Reads the part of a player line after its first "=". Double blanks count as one.
RecalledPlayer ReadPlayerFields(std::string_view line);

// The line that stores a player: name, "=", type code, then the four ability texts, each
// after one blank.
std::string PlayerLine(std::string_view name, int typeIndex, std::string_view meet,
                       std::string_view power, std::string_view run, std::string_view defense);

// The roster list with a lookup by name that stays fast for very large rosters: a hash table
// from the text before each line's first "=" to the first line that begins so.
class Roster {
public:
    void Assign(TStringList lines);
    const TStringList& Lines() const { return lines_; }

    // Index of the first line that begins with `name` followed by "=".
    std::optional<std::size_t> Find(std::string_view name) const;

    // Appends a line. Returns its index.
    std::size_t Append(std::string line);

private:
    void Index(std::size_t line);
    void Rehash(std::size_t slotCount);
    std::optional<std::size_t> Scan(std::string_view name) const;

    TStringList lines_;
    std::vector<std::uint32_t> slots_;  // line index + 1; 0 marks an empty slot
    std::size_t used_ = 0;
};

}  // namespace tolvek
