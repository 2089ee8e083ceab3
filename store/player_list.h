#pragma once
// What the player list shows of the roster and in which order: the fields of each player line,
// its total, how a column sorts and which names a filter keeps. The window only presents these.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tolvek {

class Roster;

// The list's columns, in the order they are shown.
enum class PlayerColumn { Name, Type, Meet, Power, Run, Defense, Total };
inline constexpr int kPlayerColumnCount = 7;

// Each column's head, in CP932: 名前, タイプ, ミ, パ, 走, 守, 計. A CSV file's header is the first
// six, the columns a player line holds.
inline constexpr std::string_view kPlayerColumnHeads[kPlayerColumnCount] = {
    "\x96\xBC\x91\x4F", "\x83\x5E\x83\x43\x83\x76", "\x83\x7E", "\x83\x70", "\x91\x96", "\x8E\xE7",
    "\x8C\x76"};

// A listed line's texts as recalling the line reads them (double blanks count as one); a field
// the line does not hold is empty.
struct PlayerFields {
    std::string_view name;
    std::string type, meet, power, run, defense;
};

// Lines that name a player (a name before the first "=") are listed; others are not.
bool IsListed(std::string_view line);
PlayerFields ListedFields(std::string_view line);

// The field an ability column (ミ パ 走 守) shows; none for the other columns.
const std::string* AbilityField(const PlayerFields& fields, PlayerColumn column);

// The four abilities added up as the window's total does: a field that does not read as an
// integer counts as 0, and the sum wraps as a 32-bit integer.
std::int32_t PlayerTotal(const PlayerFields& fields);

// How a cell sorts: numbers first, by value, then the texts that do not read as numbers (a
// hand-edited line) by their bytes. The name and the type are texts; a type code 1-5 sorts by
// its number.
struct SortKey {
    bool isText = false;
    std::int64_t number = 0;
    std::string text;
    friend std::strong_ordering operator<=>(const SortKey&, const SortKey&) = default;
    friend bool operator==(const SortKey&, const SortKey&) = default;
};
SortKey KeyOf(const PlayerFields& fields, PlayerColumn column);

// True when `part` occurs in `name` (character by character, as a search finds it), or when
// `part` is empty.
bool NameContains(std::string_view name, std::string_view part);

// The order the list shows its rows in: by one column, ascending or descending. Rows with
// equal cells keep their file order either way, so that reversing is predictable.
class PlayerOrder {
public:
    PlayerOrder(const Roster& roster, PlayerColumn column, bool descending)
        : roster_(&roster), column_(column), descending_(descending) {}
    // Sorts `lines` (indices of listed roster lines).
    void Sort(std::vector<std::uint32_t>& lines) const;
    // Where `line` goes in `lines`, which is sorted so.
    std::size_t PositionOf(const std::vector<std::uint32_t>& lines, std::uint32_t line) const;

private:
    // A cell's key, small enough that a million of them sort within the processor's caches.
    // `high` and `low` order the cells: a number (biased to be unsigned) below 2^32, a text
    // as 1 in the top byte and its first fifteen bytes after it, most significant first, so
    // that most comparisons end there without reading the roster's line again. The text's
    // rest is a view: into the roster's line, or into `kept` for a line whose fields had to be
    // copied to be read.
    struct CellKey {
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        const char* rest = nullptr;
        std::uint32_t size = 0;  // the whole text's
        std::uint32_t line = 0;
    };
    static CellKey NumberKey(std::int64_t number, std::uint32_t line);
    static CellKey TextKey(std::string_view text, std::uint32_t line);
    CellKey Key(std::uint32_t line, std::deque<std::string>& kept) const;
    bool Before(const CellKey& a, const CellKey& b) const;

    const Roster* roster_;
    PlayerColumn column_;
    bool descending_;
};

// Every listed line of `roster` whose name contains `part`, in file order.
std::vector<std::uint32_t> ListedLines(const Roster& roster, std::string_view part = {});

// The lines of `lines` whose names contain `part`, in their order.
std::vector<std::uint32_t> LinesNaming(const Roster& roster,
                                       const std::vector<std::uint32_t>& lines,
                                       std::string_view part);

}  // namespace tolvek
