#include "calc/planner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <variant>

#include "calc/player_type.h"
#include "support/cases.h"

namespace tolvek {
namespace {

using Wide = std::int64_t;
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// The gains as a matrix (rows meet, power, run, defense; columns batting, running, fielding),
// taken from the calculation one count at a time, so that a plan is checked against exactly
// what 計算 computes, without the wrap-around.
using Matrix = std::array<std::array<Wide, 3>, 4>;

Matrix MatrixOf(int typeIndex) {
    const Abilities per[3] = {Gains(typeIndex, {1, 0, 0}), Gains(typeIndex, {0, 1, 0}),
                              Gains(typeIndex, {0, 0, 1})};
    Matrix m{};
    for (std::size_t col = 0; col < 3; ++col) {
        m[0][col] = per[col].meet;
        m[1][col] = per[col].power;
        m[2][col] = per[col].run;
        m[3][col] = per[col].defense;
    }
    return m;
}

std::array<Wide, 4> Wide4(const Abilities& a) {
    return {a.meet, a.power, a.run, a.defense};
}

std::array<std::optional<std::int32_t>, 4> TargetsOf(const PlanRequest& r) {
    return {r.targets.meet, r.targets.power, r.targets.run, r.targets.defense};
}

std::array<std::optional<std::int32_t>, 3> LimitsOf(const PlanRequest& r) {
    return {r.limits.batting, r.limits.running, r.limits.fielding};
}

std::array<Wide, 4> NewAbilities(const Matrix& m, const std::array<Wide, 4>& current, Wide b,
                                 Wide r, Wide d) {
    std::array<Wide, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) {
        out[i] = current[i] + m[i][0] * b + m[i][1] * r + m[i][2] * d;
    }
    return out;
}

std::string Describe(const PlanRequest& r) {
    std::ostringstream out;
    const auto opt = [&](std::optional<std::int32_t> v) {
        if (v) {
            out << *v;
        } else {
            out << '-';
        }
        out << ' ';
    };
    out << "type " << r.typeIndex << "; current " << r.current.meet << ' ' << r.current.power << ' '
        << r.current.run << ' ' << r.current.defense << "; targets ";
    for (const auto& t : TargetsOf(r)) {
        opt(t);
    }
    out << "; limits ";
    for (const auto& l : LimitsOf(r)) {
        opt(l);
    }
    return out.str();
}

// The answer by trying every plan. Any plan of total T > T0 = ceil(largest need / smallest
// coefficient) can be cut down, count by count, to one of total T0: it stays within the limits,
// its abilities only fall (so stay within the 32-bit range), and every ability still gains at
// least the smallest coefficient times T0, which covers every need. So the optimum, if any, has
// a total of at most T0, and searching the totals 0..T0 in order is complete.
PlanOutcome BruteForce(const PlanRequest& request) {
    const Matrix m = MatrixOf(request.typeIndex);
    const std::array<Wide, 4> current = Wide4(request.current);
    const auto targets = TargetsOf(request);
    const auto limits = LimitsOf(request);
    Wide least = m[0][0];
    Wide maxNeed = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        for (const Wide c : m[i]) {
            least = std::min(least, c);
        }
        if (targets[i]) {
            maxNeed = std::max(maxNeed, *targets[i] - current[i]);
        }
    }
    const Wide lastTotal = (maxNeed + least - 1) / least;
    const auto within = [&](std::size_t kind, Wide n) {
        return !limits[kind] || n <= *limits[kind];
    };
    for (Wide total = 0; total <= lastTotal; ++total) {
        std::optional<std::array<Wide, 3>> best;
        Wide bestOver = 0;
        for (Wide b = 0; b <= total; ++b) {
            for (Wide r = 0; b + r <= total; ++r) {
                const Wide d = total - b - r;
                if (!within(0, b) || !within(1, r) || !within(2, d)) {
                    continue;
                }
                const std::array<Wide, 4> next = NewAbilities(m, current, b, r, d);
                bool ok = total + 1 <= kMax;
                Wide over = 0;
                for (std::size_t i = 0; i < 4; ++i) {
                    ok = ok && next[i] <= kMax && next[i] - current[i] <= kMax;
                    if (targets[i]) {
                        ok = ok && next[i] >= *targets[i];
                        over += next[i] - *targets[i];
                    }
                }
                // Batting, then running, ascend: only a strictly smaller overshoot replaces.
                if (ok && (!best || over < bestOver)) {
                    best = std::array<Wide, 3>{b, r, d};
                    bestOver = over;
                }
            }
        }
        if (best) {
            Plan plan;
            plan.counts = {static_cast<std::int32_t>((*best)[0]),
                           static_cast<std::int32_t>((*best)[1]),
                           static_cast<std::int32_t>((*best)[2])};
            plan.total = static_cast<std::int32_t>(total);
            const auto next = NewAbilities(m, current, (*best)[0], (*best)[1], (*best)[2]);
            plan.next = {static_cast<std::int32_t>(next[0]), static_cast<std::int32_t>(next[1]),
                         static_cast<std::int32_t>(next[2]), static_cast<std::int32_t>(next[3])};
            std::array<std::optional<Wide>, 4> over;
            for (std::size_t i = 0; i < 4; ++i) {
                if (targets[i]) {
                    over[i] = next[i] - *targets[i];
                }
            }
            plan.overshoots = {over[0], over[1], over[2], over[3]};
            return plan;
        }
    }
    // The limits are to blame when lifting them gives a plan.
    const CountLimits& l = request.limits;
    PlanRequest unlimited = request;
    unlimited.limits = {};
    if ((l.batting || l.running || l.fielding) &&
        std::holds_alternative<Plan>(BruteForce(unlimited))) {
        return Unreachable::LimitTooLow;
    }
    return Unreachable::PastInt32Range;
}

std::string Show(const PlanOutcome& outcome) {
    if (const Unreachable* why = std::get_if<Unreachable>(&outcome)) {
        return *why == Unreachable::LimitTooLow ? "unreachable: limit too low"
                                                : "unreachable: past the 32-bit range";
    }
    const Plan& p = std::get<Plan>(outcome);
    std::ostringstream out;
    out << "B " << p.counts.batting << " R " << p.counts.running << " D " << p.counts.fielding
        << " total " << p.total << " new " << p.next.meet << ' ' << p.next.power << ' '
        << p.next.run << ' ' << p.next.defense << " over";
    for (const auto& o :
         {p.overshoots.meet, p.overshoots.power, p.overshoots.run, p.overshoots.defense}) {
        out << ' ' << (o ? std::to_string(*o) : "-");
    }
    return out.str();
}

// The plan keeps its promises: counts within limits, every target reached, nothing past the
// 32-bit range, and the new abilities and overshoots exactly what the calculation gives.
void ExpectKeepsItsPromises(const PlanRequest& request, const Plan& plan) {
    const Matrix m = MatrixOf(request.typeIndex);
    const Counts& c = plan.counts;
    ASSERT_GE(c.batting, 0);
    ASSERT_GE(c.running, 0);
    ASSERT_GE(c.fielding, 0);
    const Wide total = Wide{c.batting} + c.running + c.fielding;
    EXPECT_EQ(plan.total, total);
    EXPECT_LE(total + 1, kMax);
    const auto limits = LimitsOf(request);
    const std::array<Wide, 3> counts{c.batting, c.running, c.fielding};
    for (std::size_t k = 0; k < 3; ++k) {
        if (limits[k]) {
            EXPECT_LE(counts[k], *limits[k]) << "count " << k;
        }
    }
    const auto next = NewAbilities(m, Wide4(request.current), c.batting, c.running, c.fielding);
    EXPECT_EQ(Wide4(NewValues(request.current, Gains(request.typeIndex, c))), next);
    EXPECT_EQ(Wide4(plan.next), next);
    const auto targets = TargetsOf(request);
    const std::array<std::optional<Wide>, 4> over{plan.overshoots.meet, plan.overshoots.power,
                                                  plan.overshoots.run, plan.overshoots.defense};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_LE(next[i], kMax) << "ability " << i;
        if (targets[i]) {
            EXPECT_GE(next[i], *targets[i]) << "ability " << i;
            EXPECT_EQ(over[i], next[i] - *targets[i]) << "ability " << i;
        } else {
            EXPECT_EQ(over[i], std::nullopt) << "ability " << i;
        }
    }
}

// Random small cases: currents near 0 or near the top of the range, needs up to 150, limits
// often absent, sometimes tight, now and then negative.
PlanRequest RandomSmallCase(std::mt19937& gen, bool withLimits) {
    const auto pick = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(gen);
    };
    PlanRequest r;
    r.typeIndex = pick(0, kPlayerTypeCount - 1);
    const bool nearTop = pick(0, 3) == 0;
    std::array<std::int32_t, 4> current{};
    for (std::int32_t& c : current) {
        c = (nearTop && pick(0, 1) == 0) ? kMax - pick(0, 400) : pick(0, 60);
    }
    r.current = {current[0], current[1], current[2], current[3]};
    std::array<std::optional<std::int32_t>, 4> targets;
    for (std::size_t i = 0; i < 4; ++i) {
        if (pick(0, 9) < 7) {
            targets[i] =
                static_cast<std::int32_t>(std::min<Wide>(kMax, Wide{current[i]} + pick(-20, 150)));
        }
    }
    r.targets = {targets[0], targets[1], targets[2], targets[3]};
    if (withLimits) {
        const auto limit = [&]() -> std::optional<std::int32_t> {
            const int roll = pick(0, 9);
            if (roll < 3) {
                return std::nullopt;
            }
            return roll == 9 ? -pick(1, 3) : pick(0, 30);
        };
        r.limits = {limit(), limit(), limit()};
    }
    return r;
}

void CompareWithBruteForce(unsigned seed, bool withLimits, int cases) {
    std::mt19937 gen(seed);
    int reachable = 0;
    int pastRange = 0;
    for (int i = 0; i < cases; ++i) {
        const PlanRequest request = RandomSmallCase(gen, withLimits);
        const PlanOutcome want = BruteForce(request);
        const PlanOutcome got = PlanCounts(request);
        ASSERT_EQ(Show(got), Show(want)) << Describe(request);
        if (const Plan* plan = std::get_if<Plan>(&got)) {
            ++reachable;
            ExpectKeepsItsPromises(request, *plan);
        } else if (std::get<Unreachable>(got) == Unreachable::PastInt32Range) {
            ++pastRange;
        }
    }
    // The generator reaches every kind of answer, so the comparison covers them all.
    EXPECT_GT(reachable, cases / 4);
    EXPECT_GT(pastRange, 0);
}

TEST(PlannerTest, MatchesBruteForceWithoutLimits) {
    CompareWithBruteForce(2024u, false, 3000);
}

TEST(PlannerTest, MatchesBruteForceWithLimits) {
    CompareWithBruteForce(7u, true, 3000);
}

// The conditions on a plan of a fixed total T, from the shape of the gains: an ability gains
// its smallest coefficient per count of any kind and the difference to its largest per count of
// its own kind. So each target asks for a least count of one kind, each ability's room below
// 2147483647 allows a largest one, and a plan of total T exists exactly when every count's
// least is within its largest and the leasts add up to at most T, the largests to at least T.
Wide FloorDiv(Wide a, Wide b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

Wide CeilDiv(Wide a, Wide b) {
    return -FloorDiv(-a, b);
}

struct CountBounds {
    std::array<Wide, 3> least{};
    std::array<Wide, 3> most{};
};

CountBounds BoundsAt(const PlanRequest& request, Wide total) {
    const Matrix m = MatrixOf(request.typeIndex);
    const auto targets = TargetsOf(request);
    const auto limits = LimitsOf(request);
    const auto current = Wide4(request.current);
    CountBounds b;
    for (std::size_t k = 0; k < 3; ++k) {
        b.most[k] = limits[k] ? std::min<Wide>(total, *limits[k]) : total;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const auto [lo, hi] = std::minmax_element(m[i].begin(), m[i].end());
        const auto kind = static_cast<std::size_t>(hi - m[i].begin());
        const Wide step = *hi - *lo;
        if (targets[i]) {
            const Wide need = *targets[i] - current[i] - *lo * total;
            b.least[kind] = std::max(b.least[kind], CeilDiv(need, step));
        }
        b.most[kind] = std::min(b.most[kind], FloorDiv(kMax - current[i] - *lo * total, step));
    }
    return b;
}

// The conditions that only get easier as the total grows: each least falls.
bool LowerBoundsHold(const PlanRequest& request, Wide total) {
    const CountBounds b = BoundsAt(request, total);
    const auto limits = LimitsOf(request);
    for (std::size_t k = 0; k < 3; ++k) {
        if (limits[k] && b.least[k] > *limits[k]) {
            return false;
        }
    }
    return b.least[0] + b.least[1] + b.least[2] <= total;
}

bool PlanOfTotalExists(const PlanRequest& request, Wide total) {
    const CountBounds b = BoundsAt(request, total);
    for (std::size_t k = 0; k < 3; ++k) {
        if (b.least[k] > b.most[k]) {
            return false;
        }
    }
    return b.least[0] + b.least[1] + b.least[2] <= total &&
           total <= b.most[0] + b.most[1] + b.most[2] && total + 1 <= kMax;
}

// A random plan with large counts whose abilities fit, and targets at or a little below what
// it gives: each such request has an answer, at most as large as that plan.
struct LargeCase {
    PlanRequest request;
    Wide witnessTotal = 0;
};

LargeCase RandomLargeCase(std::mt19937& gen, int typeIndex) {
    const auto pick = [&](Wide lo, Wide hi) {
        return std::uniform_int_distribution<Wide>(lo, hi)(gen);
    };
    const Matrix m = MatrixOf(typeIndex);
    for (;;) {
        LargeCase c;
        PlanRequest& r = c.request;
        r.typeIndex = typeIndex;
        const std::array<Wide, 4> current{pick(0, 1000), pick(0, 1000), pick(0, 1000),
                                          pick(0, 1000)};
        r.current = {static_cast<std::int32_t>(current[0]), static_cast<std::int32_t>(current[1]),
                     static_cast<std::int32_t>(current[2]), static_cast<std::int32_t>(current[3])};
        const Wide top = kMax / 4;
        const std::array<Wide, 3> counts{pick(0, top), pick(0, top), pick(0, top)};
        const auto next = NewAbilities(m, current, counts[0], counts[1], counts[2]);
        if (*std::max_element(next.begin(), next.end()) > kMax) {
            continue;
        }
        std::array<std::optional<std::int32_t>, 4> targets;
        for (std::size_t i = 0; i < 4; ++i) {
            if (pick(0, 4) > 0) {
                targets[i] = static_cast<std::int32_t>(next[i] - pick(0, 1000));
            }
        }
        r.targets = {targets[0], targets[1], targets[2], targets[3]};
        if (pick(0, 2) == 0) {
            const auto limit = [&](Wide n) {
                return static_cast<std::int32_t>(std::min<Wide>(kMax - 1, n + pick(0, 100)));
            };
            r.limits = {limit(counts[0]), limit(counts[1]), limit(counts[2])};
        }
        c.witnessTotal = counts[0] + counts[1] + counts[2];
        return c;
    }
}

// Targets near the top of the range, where no brute force can follow: the plan keeps its
// promises, and no smaller total has a plan. Below the least total T0 at which the leasts fit
// the limits and add up to at most the total, no total can have a plan, since those conditions
// only get harder as the total falls; every total from T0 up to the answer is checked on its
// own, by the conditions above.
TEST(PlannerTest, NoSmallerTotalReachesLargeTargets) {
    std::mt19937 gen(99u);
    for (int i = 0; i < 5000; ++i) {
        const LargeCase c = RandomLargeCase(gen, i % kPlayerTypeCount);
        const PlanRequest& r = c.request;
        SCOPED_TRACE(Describe(r));
        const PlanOutcome outcome = PlanCounts(r);
        ASSERT_TRUE(std::holds_alternative<Plan>(outcome)) << Show(outcome);
        const Plan& plan = std::get<Plan>(outcome);
        ExpectKeepsItsPromises(r, plan);
        ASSERT_LE(plan.total, c.witnessTotal);
        Wide below = 0;  // the least total at which the lower bounds hold
        Wide above = plan.total;
        while (below < above) {
            const Wide mid = below + (above - below) / 2;
            if (LowerBoundsHold(r, mid)) {
                above = mid;
            } else {
                below = mid + 1;
            }
        }
        ASSERT_LE(plan.total - below, 100000) << "too many totals to check one by one";
        for (Wide total = below; total < plan.total; ++total) {
            ASSERT_FALSE(PlanOfTotalExists(r, total)) << "total " << total << ": " << Show(outcome);
        }
    }
}

struct PlanCase : test_support::NamedCase<PlanCase> {
    PlanRequest request;
    std::string expected;  // as Show() prints it
};

class PlanTableTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanTableTest, Answer) {
    const PlanCase& c = GetParam();
    const PlanOutcome outcome = PlanCounts(c.request);
    EXPECT_EQ(Show(outcome), c.expected) << Describe(c.request);
    if (const Plan* plan = std::get_if<Plan>(&outcome)) {
        ExpectKeepsItsPromises(c.request, *plan);
    }
}

PlanRequest Request(int type, Abilities current, AbilityTargets targets, CountLimits limits = {}) {
    return {type, current, targets, limits};
}

constexpr int kAverage = 0, kSlugger = 1, kPitcher = 4;

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanTableTest,
    ::testing::Values(
        // スラッガー from nothing to ミ 60 パ 70 走 50 守 40. At 13 counts batting alone needs
        // 11, running 3, fielding 1. Of the 14-count plans (9,2,3), (9,3,2) and (10,2,2) all
        // overshoot by 18; the least batting, then running, wins.
        PlanCase{"slugger_example", Request(kSlugger, {0, 0, 0, 0}, {60, 70, 50, 40}),
                 "B 9 R 2 D 3 total 14 new 60 74 50 54 over 0 4 0 14"},
        PlanCase{"targets_at_current_need_nothing",
                 Request(kAverage, {50, 60, 70, 80}, {50, 60, 70, 80}),
                 "B 0 R 0 D 0 total 0 new 50 60 70 80 over 0 0 0 0"},
        PlanCase{"targets_below_current_need_nothing",
                 Request(kAverage, {50, 60, 70, 80}, {10, {}, -5, 79}),
                 "B 0 R 0 D 0 total 0 new 50 60 70 80 over 40 - 75 1"},
        PlanCase{"no_targets_need_nothing", Request(kPitcher, {1, 2, 3, 4}, {}),
                 "B 0 R 0 D 0 total 0 new 1 2 3 4 over - - - -"},
        // Power alone: batting would overshoot it (power gains 2 more per batting count), while
        // running and fielding overshoot nothing; fielding goes first on equal overshoot.
        PlanCase{"equal_overshoots_prefer_fielding", Request(kPitcher, {0, 0, 0, 0}, {{}, 3}),
                 "B 0 R 0 D 1 total 1 new 3 3 3 7 over - 0 - -"},
        PlanCase{"batting_limit_moves_counts_to_fielding",
                 Request(kSlugger, {0, 0, 0, 0}, {{}, 100}, {0, {}, {}}),
                 "B 0 R 0 D 25 total 25 new 75 100 75 175 over - 0 - -"},
        // ミ 11 at most from one count of each.
        PlanCase{"limits_too_low", Request(kPitcher, {0, 0, 0, 0}, {100}, {1, 1, 1}),
                 "unreachable: limit too low"},
        PlanCase{"negative_limit_is_too_low",
                 Request(kPitcher, {0, 0, 0, 0}, {{}, {}, 1}, {{}, -1}),
                 "unreachable: limit too low"},
        PlanCase{"zero_limits_with_targets_reached",
                 Request(kPitcher, {5, 5, 5, 5}, {5, 5, 5, 5}, {0, 0, 0}),
                 "B 0 R 0 D 0 total 0 new 5 5 5 5 over 0 0 0 0"},
        // Every count lifts ミ by at least 3, and ミ has only 2 left below the top.
        PlanCase{"other_ability_would_wrap", Request(kPitcher, {kMax - 2, 0, 0, 0}, {{}, {}, 10}),
                 "unreachable: past the 32-bit range"},
        // ミ 30 below the top, 守 70 to reach as a pitcher: 10 fielding counts reach it and lift ミ
        // exactly to the top. A 守 limit of 0 leaves only batting and running, which lift 守 far
        // more slowly: the limit blocks every plan, not the range.
        PlanCase{"defense_target_alone", Request(kPitcher, {kMax - 30, 0, 0, 0}, {{}, {}, {}, 70}),
                 "B 0 R 0 D 10 total 10 new 2147483647 30 30 70 over - - - 0"},
        PlanCase{"defense_limit_blocks_before_the_range",
                 Request(kPitcher, {kMax - 30, 0, 0, 0}, {{}, {}, {}, 70}, {{}, {}, 0}),
                 "unreachable: limit too low"},
        PlanCase{"range_blocks_whatever_the_limits",
                 Request(kPitcher, {kMax - 2, 0, 0, 0}, {{}, {}, 10}, {{}, 0, 0}),
                 "unreachable: past the 32-bit range"},
        PlanCase{"target_past_what_fits", Request(kPitcher, {kMax, 0, 0, 0}, {{}, {}, kMax}),
                 "unreachable: past the 32-bit range"},
        // ミ (and パ with it) exactly 2147483647 from 0 as a pitcher: 3T + 2B must be odd, so T
        // must be odd, and the smallest total of the unbounded problem, 429496730, does not fit.
        PlanCase{"target_at_the_top_needs_an_odd_total", Request(kPitcher, {0, 0, 0, 0}, {kMax}),
                 "B 429496727 R 0 D 4 total 429496731 new 2147483647 2147483647 1288490193 "
                 "1288490209 over 0 - - -"},
        // アベ with パ 800 below the top and ミ 1000 to reach: 167 counts reach ミ but lift パ by
        // 835. ミ = 4T + 2B >= 1000 and パ gain = 3T + 2B <= 800 need T >= 200.
        PlanCase{"near_top_ability_takes_a_larger_total",
                 Request(kAverage, {0, kMax - 800, 0, 0}, {1000}),
                 "B 100 R 0 D 100 total 200 new 1000 2147483647 600 1000 over 0 - - -"}),
    test_support::RowName());

}  // namespace
}  // namespace tolvek
