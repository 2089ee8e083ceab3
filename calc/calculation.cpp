/*
 * Turns box texts into numbers, and counts into ability gains. Clean yields values that are never
 * negative; Gains weights the three counts once per ability, and NewValues adds those gains to the
 * current abilities. Nothing is kept between calls.
 */
#include "calc/calculation.h"

#include "calc/player_type.h"
#include "common/integer.h"

namespace tolvek {
namespace {

struct Weights {
    std::int32_t batting, running, fielding;
};

// The bonus raises each weight, not the sum: weights 5, 3, 3 with counts 2, 1, 0 give 13, or 16
// with `extra`.
std::int32_t Weighted(Weights w, Counts c, bool extra) {
    const std::int32_t plus = extra ? 1 : 0;
    return WrapAdd(
        WrapAdd(WrapMul(w.batting + plus, c.batting), WrapMul(w.running + plus, c.running)),
        WrapMul(w.fielding + plus, c.fielding));
}

}  // namespace

CleanNumber Clean(std::string_view boxText) {
    const std::optional<std::int32_t> read = ReadInteger(boxText);
    if (!read || *read < 0) {
        return {0, "0", std::string("0")};
    }
    return {*read, DecimalText(*read), std::nullopt};
}

Abilities Gains(int typeIndex, Counts counts) {
    // Pitchers have Ability::None here, which matches no row below.
    const Ability extra = PlayerTypeAt(typeIndex).extra;
    return {
        Weighted({5, 3, 3}, counts, extra == Ability::Meet),
        Weighted({5, 3, 3}, counts, extra == Ability::Power),
        Weighted({3, 7, 3}, counts, extra == Ability::Run),
        Weighted({3, 3, 7}, counts, extra == Ability::Defense),
    };
}

Abilities NewValues(const Abilities& current, const Abilities& gains) {
    return {WrapAdd(current.meet, gains.meet), WrapAdd(current.power, gains.power),
            WrapAdd(current.run, gains.run), WrapAdd(current.defense, gains.defense)};
}

}  // namespace tolvek
