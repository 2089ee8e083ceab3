#pragma once
// A Google Benchmark reporter that prints the usual console table and keeps the median of each
// benchmark's repetitions, for the rows of the benchmark table.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace tolvek::bench {

class MedianCollector : public benchmark::ConsoleReporter {
public:
    // Plain text: colour codes would hide the rows from ./benchmark.
    MedianCollector() : ConsoleReporter(OO_Tabular) {}

    std::map<std::string, double> medianSeconds;
    bool errors = false;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            errors = errors || run.error_occurred;
            if (run.aggregate_name == "median") {
                medianSeconds[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace tolvek::bench
