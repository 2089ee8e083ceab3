#pragma once
// Planning backwards: the fewest counts (打 走 守) whose gains lift the current abilities to
// targets. The exact optimum of a small integer program over the gains that Gains() computes.

#include <cstdint>
#include <optional>
#include <variant>

#include "calc/calculation.h"

namespace tolvek {

// One optional value per ability; none means "no target for this ability".
struct AbilityTargets {
    std::optional<std::int32_t> meet{}, power{}, run{}, defense{};
};

// One optional upper limit per count; none means "no limit".
struct CountLimits {
    std::optional<std::int32_t> batting{}, running{}, fielding{};
};

struct PlanRequest {
    int typeIndex = 0;
    Abilities current;  // cleaned as the calculation cleans them, so never negative
    AbilityTargets targets;
    CountLimits limits;
};

// How far a new ability lies above its target; none for an ability without target. 64-bit:
// a target may be far below the current value.
struct Overshoots {
    std::optional<std::int64_t> meet{}, power{}, run{}, defense{};
};

struct Plan {
    Counts counts;
    std::int32_t total = 0;  // batting + running + fielding
    Abilities next;          // the new abilities exactly as the calculation gives them
    Overshoots overshoots;
};

enum class Unreachable {
    LimitTooLow,    // a plan within the 32-bit range exists, but not within the limits
    PastInt32Range  // even without limits every plan would take a count, the 計 total or an
                    // ability past 2147483647
};

using PlanOutcome = std::variant<Plan, Unreachable>;

// The plan with the smallest total; among equal totals the smallest sum of overshoots, then the
// smallest batting count, then the smallest running count. A plan keeps every new ability, every
// gain and the 計 total (counts + 1) within the signed 32-bit range, where the calculation does
// not wrap; those bounds are constraints of the search, not a check afterwards. Targets at or
// below the current values give the plan of zero counts.
PlanOutcome PlanCounts(const PlanRequest& request);

}  // namespace tolvek
