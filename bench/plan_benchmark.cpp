// The planner on its hardest inputs: all four targets at 2147483647 from abilities of 0, with a
// limit on every count, for each of the five types. That is the most conditions the planner
// weighs, and where no plan fits in the 32-bit range it searches twice (once more without the
// range, to tell the user why). No Qt: this links only the calculation library.
//
// Target: each plan within 10 ms, the longest a user may wait between typing a digit into the
// planner and seeing its answer. Prints Google Benchmark's own table, then the figures as table
// rows (table_row.h). Exit status: 0 when every target holds, 1 when one is missed, 2 when a
// benchmark did not run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "bench/median_collector.h"
#include "bench/table_row.h"
#include "calc/planner.h"
#include "calc/player_type.h"

namespace {

using tolvek::bench::Format;

constexpr double kTargetMs = 10;
constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();

tolvek::PlanRequest HardestRequest(int typeIndex) {
    tolvek::PlanRequest request;
    request.typeIndex = typeIndex;
    request.targets = {kTop, kTop, kTop, kTop};
    request.limits = {kTop, kTop, kTop};
    return request;
}

std::string Answer(const tolvek::PlanOutcome& outcome) {
    if (const auto* plan = std::get_if<tolvek::Plan>(&outcome)) {
        return Format("plan of %d counts", plan->total);
    }
    return std::get<tolvek::Unreachable>(outcome) == tolvek::Unreachable::LimitTooLow
               ? "unreachable, limits"
               : "unreachable, 32-bit range";
}

std::map<int, std::string> Answers;

void BM_Plan(benchmark::State& state, int typeIndex) {
    const tolvek::PlanRequest request = HardestRequest(typeIndex);
    tolvek::PlanOutcome outcome;
    for (auto _ : state) {
        outcome = tolvek::PlanCounts(request);
        benchmark::DoNotOptimize(&outcome);
    }
    Answers[typeIndex] = Answer(outcome);
}

std::string NameOf(int typeIndex) {
    return "plan, type " + std::to_string(typeIndex + 1);
}

}  // namespace

int main(int argc, char** argv) {
    for (int type = 0; type < tolvek::kPlayerTypeCount; ++type) {
        benchmark::RegisterBenchmark(NameOf(type).c_str(), BM_Plan, type)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    tolvek::bench::MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    if (collector.errors ||
        collector.medianSeconds.size() != static_cast<std::size_t>(tolvek::kPlayerTypeCount)) {
        std::fprintf(stderr, "plan_benchmark: a benchmark did not run\n");
        return 2;
    }

    bool allHold = true;
    for (int type = 0; type < tolvek::kPlayerTypeCount; ++type) {
        const double seconds = collector.medianSeconds[NameOf(type)];
        const bool fast = seconds * 1e3 <= kTargetMs;
        allHold = allHold && fast;
        tolvek::bench::PrintRow(
            Format("planning: targets 2147483647, type %d (%s)", type + 1, Answers[type].c_str()),
            Format("%.2f us", seconds * 1e6), "", "", Format("<= %.0f ms", kTargetMs),
            tolvek::bench::Holds(fast));
    }
    return allHold ? 0 : 1;
}
