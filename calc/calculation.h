#pragma once
// The ability calculation: cleaning what was typed into the number boxes, the gains that the
// three counts give for a player type, and the new ability values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvek {

struct CleanNumber {
    std::int32_t value = 0;              // never negative
    std::string text;                    // decimal text of value, as reports print it
    std::optional<std::string> boxText;  // what the box must now show; none keeps the typing
};

// A box's text as the calculation uses it: text that does not read as an integer, or reads
// negative, becomes 0 and the box is reset to "0"; anything else is used as read and the box
// keeps what the user typed (so "007" is used as 7 and still shows 007).
CleanNumber Clean(std::string_view boxText);

struct Abilities {
    std::int32_t meet = 0;
    std::int32_t power = 0;
    std::int32_t run = 0;
    std::int32_t defense = 0;
    friend bool operator==(const Abilities&, const Abilities&) = default;
};

// The three counts the user enters: 打, 走, 守.
struct Counts {
    std::int32_t batting = 0;
    std::int32_t running = 0;
    std::int32_t fielding = 0;
};

// Each gain is a weighted sum of the counts; the type's extra ability takes every weight plus
// one. Signed 32-bit, wrapping around.
Abilities Gains(int typeIndex, Counts counts);

// current + gains, per ability, wrapping around.
Abilities NewValues(const Abilities& current, const Abilities& gains);

}  // namespace tolvek
