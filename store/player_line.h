#pragma once
// A player line, "name=code meet power run defense": where its name ends, how its fields are
// read (recall, the list and the CSV export all read them so) and how one is written.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolvek {

// Where a line's name ends: the index of its first "=" that begins a character (the one rule
// for listing and recalling; "=" is never the second byte of a character, but a stray lead
// byte before it makes it one).
std::optional<std::size_t> NameEnd(std::string_view line);

// The name a line is listed under: the text before its first "=", when that is not empty.
std::optional<std::string_view> DisplayName(std::string_view line);

// The five fields after a line's name: the type code, then meet, power, run and defense.
using LineFields = std::array<std::string_view, 5>;

// Reads the fields of `rest` (the text after the name's "="), which holds no double blank: the
// texts before the first four blanks in order, then the text after the last blank taken, up to
// the next blank, as the defense. A field the text does not reach is empty, so a short line
// leaves the middle fields empty: "5" alone is the defense, not the type.
LineFields SplitFields(std::string_view rest);

// Reads the fields after a line's first "=" (the whole line when it has none) as SplitFields
// does, double blanks counting as one in one pass (three blanks leave an empty field). The
// views point into `line`, or into `collapsed` when the line holds a double blank.
LineFields ReadLineFields(std::string_view line, std::string& collapsed);

// What recalling a player line puts into the window. The four ability texts are taken as they
// stand in the line, unchecked; a short line leaves the missing ones empty.
struct RecalledPlayer {
    std::optional<int> typeIndex;  // none when the type code is not 1-5
    std::string meet, power, run, defense;
    friend bool operator==(const RecalledPlayer&, const RecalledPlayer&) = default;
};

// The type index (0-4) that a line's type field names by its code, "1" to "5"; none for any
// other text.
std::optional<int> TypeIndexOfCode(std::string_view field);

// Reads the part of a player line after its first "=". Double blanks count as one.
RecalledPlayer ReadPlayerFields(std::string_view line);

// The line that stores a player: name, "=", type code, then the four ability texts, each
// after one blank.
std::string PlayerLine(std::string_view name, int typeIndex, std::string_view meet,
                       std::string_view power, std::string_view run, std::string_view defense);
// The same line, written at the end of `out`.
void AppendPlayerLine(std::string& out, std::string_view name, int typeIndex, std::string_view meet,
                      std::string_view power, std::string_view run, std::string_view defense);

// The name a line that PlayerLine built was stored under: the text before its last "=" (the
// type code and the cleaned ability texts never hold one).
std::string_view StoredName(std::string_view playerLine);

// A stored name never holds a line break, a NUL or any other control character (bytes below
// 0x20 and 0x7F, none of which is part of a double-byte character): each becomes a blank.
std::string BlankControlCharacters(std::string name);

// Why a name (CP932, its control characters already blanked) cannot be stored: its line would
// not be listed under it, or it is longer than any real name (a file's mistake, which would
// only cost memory and time wherever it is shown).
enum class NameProblem {
    Empty,
    TooLong,         // more than kMaxNameBytes
    HoldsEquals,     // a line's name ends at its first "="
    CutInCharacter,  // it ends in the first byte of a double-byte character
};
inline constexpr std::size_t kMaxNameBytes = 1000;

// The one rule for a new name, whether typed or read from a file; none when it can be stored.
std::optional<NameProblem> NewNameProblem(std::string_view name);

}  // namespace tolvek
