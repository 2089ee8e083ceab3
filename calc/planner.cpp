#include "calc/planner.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <vector>

#include "calc/player_type.h"

// How the search works.
//
// Every gain has the same shape: an ability gains `slope` for each count of any kind, plus `step`
// more for each count of its own kind (meet and power: batting; run: running; defense: fielding).
// With the total T = B + R + D, a new ability is therefore
//     current + slope * T + step * (the count of its own kind).
// For a fixed T each ability speaks about one count only: reaching the target asks for
//     count >= ceil((target - current - slope * T) / step),
// and staying within the 32-bit range (the calculation wraps there) allows at most
//     count <= floor((2147483647 - current - slope * T) / step).
// So for a fixed T each count lies in an interval [lo, hi] (with 0 and its limit), and a plan of
// total T exists exactly when every lo <= hi and sum(lo) <= T <= sum(hi).
//
// Those conditions are not monotone in T (rounding makes parity matter, and the upper bounds
// shrink as T grows), so the least feasible T is not found by bisection. Instead: write
// T = P * s + r with P a common multiple of the steps (4) and 0 <= r < P. Then every bound
//     round((a - b * T) / k) = round((a - b * r) / k) - (b * P / k) * s
// is exactly linear in s, since k divides P, and the rounding only touches the constant part.
// Every condition above is a sum or difference of such bounds (a max on the left of <= or a min
// on the right is spelled out as one condition per choice), hence linear in s: each holds on a
// half-line of s, all of them on an interval, and the interval's least element is the least
// feasible T of the residue class r. The least over the P classes is the optimum. The work is a
// few hundred additions, whatever the size of the numbers.
//
// Among the plans of that total, the sum of overshoots is, up to a constant, a weighted sum of
// the counts, the weight of a count being the sum of the steps of the targeted abilities of its
// kind. Starting from lo, the spare counts (T - sum(lo)) go to the counts in order of weight,
// each up to its hi; equal weights fill fielding before running before batting, which makes
// batting, then running, as small as the lowest overshoot allows.

namespace tolvek {
namespace {

using Wide = std::int64_t;
constexpr Wide kTop = std::numeric_limits<std::int32_t>::max();
constexpr int kKinds = 3;  // batting, running, fielding

Wide FloorDiv(Wide a, Wide b) {  // b > 0
    const Wide q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

Wide CeilDiv(Wide a, Wide b) {  // b > 0
    return -FloorDiv(-a, b);
}

struct Shape {
    Wide slope;  // per count of any kind
    Wide step;   // more per count of its own kind
    int kind;    // 0 batting, 1 running, 2 fielding
};

// The shape of each ability's gain, read off the calculation itself, so the planner inverts
// exactly the gains that 計算 computes.
std::array<Shape, 4> ShapesOf(int typeIndex) {
    const std::array<Abilities, kKinds> perCount{
        Gains(typeIndex, {1, 0, 0}), Gains(typeIndex, {0, 1, 0}), Gains(typeIndex, {0, 0, 1})};
    const auto of = [&](std::int32_t Abilities::*ability) {
        const std::array<Wide, kKinds> gain{perCount[0].*ability, perCount[1].*ability,
                                            perCount[2].*ability};
        const auto most = std::max_element(gain.begin(), gain.end());
        const Wide least = *std::min_element(gain.begin(), gain.end());
        return Shape{least, *most - least, static_cast<int>(most - gain.begin())};
    };
    return {of(&Abilities::meet), of(&Abilities::power), of(&Abilities::run),
            of(&Abilities::defense)};
}

// round((a - b * T) / k): a bound on one count for the total T.
struct Bound {
    Wide a, b, k;
    bool roundUp;
    Wide At(Wide total) const {
        const Wide n = a - b * total;
        return roundUp ? CeilDiv(n, k) : FloorDiv(n, k);
    }
};

Bound Constant(Wide value) {
    return {value, 0, 1, false};
}

struct Problem {
    std::array<std::vector<Bound>, kKinds> lower;  // the count is at least each of these
    std::array<std::vector<Bound>, kKinds> upper;  // and at most each of these (none: unbounded)
    std::array<Wide, kKinds> weight{};             // of the count in the sum of overshoots
    Wide period = 1;
};

struct AbilityInput {
    Wide current;
    std::optional<std::int32_t> target;
};

std::array<AbilityInput, 4> InputsOf(const PlanRequest& r) {
    return {AbilityInput{r.current.meet, r.targets.meet},
            AbilityInput{r.current.power, r.targets.power},
            AbilityInput{r.current.run, r.targets.run},
            AbilityInput{r.current.defense, r.targets.defense}};
}

Problem ProblemOf(const PlanRequest& request) {
    Problem p;
    const std::array<std::optional<std::int32_t>, kKinds> limits{
        request.limits.batting, request.limits.running, request.limits.fielding};
    for (int kind = 0; kind < kKinds; ++kind) {
        p.lower[kind].push_back(Constant(0));
        if (limits[kind]) {
            p.upper[kind].push_back(Constant(*limits[kind]));
        }
    }
    const std::array<Shape, 4> shapes = ShapesOf(request.typeIndex);
    const std::array<AbilityInput, 4> inputs = InputsOf(request);
    for (std::size_t i = 0; i < 4; ++i) {
        const Shape& shape = shapes[i];
        const AbilityInput& in = inputs[i];
        p.period = std::lcm(p.period, shape.step);
        if (in.target) {
            p.weight[shape.kind] += shape.step;
            if (const Wide need = Wide{*in.target} - in.current; need > 0) {
                p.lower[shape.kind].push_back({need, shape.slope, shape.step, true});
            }
        }
        // The gain as well as the new value must fit: a negative current is no headroom.
        const Wide room = kTop - std::max<Wide>(in.current, 0);
        p.upper[shape.kind].push_back({room, shape.slope, shape.step, false});
    }
    return p;
}

// Every condition for a plan of total T, as a margin that must not be negative. The list's
// length and order do not depend on T.
std::vector<Wide> Margins(const Problem& p, Wide total) {
    std::vector<Wide> margins;
    for (int kind = 0; kind < kKinds; ++kind) {
        for (const Bound& low : p.lower[kind]) {
            for (const Bound& high : p.upper[kind]) {
                margins.push_back(high.At(total) - low.At(total));
            }
        }
    }
    for (const Bound& b : p.lower[0]) {
        for (const Bound& r : p.lower[1]) {
            for (const Bound& d : p.lower[2]) {
                margins.push_back(total - b.At(total) - r.At(total) - d.At(total));
            }
        }
    }
    // A count without any upper bound can take whatever the others leave.
    for (const Bound& b : p.upper[0]) {
        for (const Bound& r : p.upper[1]) {
            for (const Bound& d : p.upper[2]) {
                margins.push_back(b.At(total) + r.At(total) + d.At(total) - total);
            }
        }
    }
    // The 計 box shows the total plus one. With today's gains this never binds (every count
    // lifts every ability by at least 3, so a plan within range has T <= 715827882), but it
    // keeps the promise whatever the gains.
    margins.push_back(kTop - 1 - total);
    return margins;
}

// The least feasible total, if any. The 計 total's own bound keeps every feasible T below kTop.
std::optional<Wide> LeastTotal(const Problem& p) {
    const Wide last = kTop;
    std::optional<Wide> best;
    for (Wide r = 0; r < p.period && r <= last; ++r) {
        Wide from = 0;
        Wide to = (last - r) / p.period;
        const std::vector<Wide> at0 = Margins(p, r);
        const std::vector<Wide> at1 = Margins(p, r + p.period);
        for (std::size_t c = 0; c < at0.size() && from <= to; ++c) {
            const Wide rise = at1[c] - at0[c];  // per step of s
            if (rise > 0) {
                from = std::max(from, CeilDiv(-at0[c], rise));
            } else if (rise < 0) {
                to = std::min(to, FloorDiv(at0[c], -rise));
            } else if (at0[c] < 0) {
                to = -1;
            }
        }
        if (from <= to && (!best || p.period * from + r < *best)) {
            best = p.period * from + r;
        }
    }
    return best;
}

// The plan of the given feasible total with the smallest overshoot, then batting, then running.
Counts Distribute(const Problem& p, Wide total) {
    std::array<Wide, kKinds> count{};
    std::array<Wide, kKinds> room{};
    Wide spare = total;
    for (int kind = 0; kind < kKinds; ++kind) {
        Wide lo = 0;
        Wide hi = total;
        for (const Bound& b : p.lower[kind]) {
            lo = std::max(lo, b.At(total));
        }
        for (const Bound& b : p.upper[kind]) {
            hi = std::min(hi, b.At(total));
        }
        count[kind] = lo;
        room[kind] = hi - lo;
        spare -= lo;
    }
    std::array<int, kKinds> order{2, 1, 0};  // fielding, running, batting on equal weights
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return p.weight[a] < p.weight[b]; });
    for (const int kind : order) {
        const Wide more = std::min(spare, room[kind]);
        count[kind] += more;
        spare -= more;
    }
    return {static_cast<std::int32_t>(count[0]), static_cast<std::int32_t>(count[1]),
            static_cast<std::int32_t>(count[2])};
}

std::optional<std::int64_t> Over(std::int32_t next, std::optional<std::int32_t> target) {
    if (!target) {
        return std::nullopt;
    }
    return Wide{next} - *target;
}

Plan PlanOf(const PlanRequest& request, Counts counts) {
    Plan plan;
    plan.counts = counts;
    plan.total = counts.batting + counts.running + counts.fielding;
    plan.next = NewValues(request.current, Gains(request.typeIndex, counts));
    const AbilityTargets& t = request.targets;
    plan.overshoots = {Over(plan.next.meet, t.meet), Over(plan.next.power, t.power),
                       Over(plan.next.run, t.run), Over(plan.next.defense, t.defense)};
    return plan;
}

}  // namespace

PlanOutcome PlanCounts(const PlanRequest& request) {
    const Problem problem = ProblemOf(request);
    if (const std::optional<Wide> total = LeastTotal(problem)) {
        return PlanOf(request, Distribute(problem, *total));
    }
    // Nothing fits. The limits are to blame when some plan fits the 32-bit range once they are
    // lifted: the counts that plan needs are what the limits forbid. Only when even that finds
    // none does the range itself block every plan.
    PlanRequest unlimited = request;
    unlimited.limits = {};
    if (LeastTotal(ProblemOf(unlimited))) {
        return Unreachable::LimitTooLow;
    }
    return Unreachable::PastInt32Range;
}

}  // namespace tolvek
