// The template fill on templates of 1 KB, 1 MB and 10 MB made of nothing but placeholder lines.
// No Qt: this links only the calculation library.
//
// The fill makes seventeen passes over the text, one per placeholder, so its speed is stated per
// pass: template bytes x 17 / time. Targets: at least 100 MB/s per pass, and growth from one
// size to the next no worse than linear (time ratio / size ratio, with a margin for timer noise
// and caches). Every run checks that the output is exactly the template with every placeholder
// replaced. Prints Google Benchmark's own table, then the figures as table rows (table_row.h).
// Exit status: 0 when every target holds, 1 when one is missed, 2 when a fill was wrong.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/median_collector.h"
#include "bench/table_row.h"
#include "calc/report.h"

namespace {

using tolvek::bench::Format;

constexpr int kPasses = 17;
constexpr double kTargetMbPerPass = 100;
// 1 is linear; the margin covers caches (1 KB fits the fastest one, 10 MB none). A fill that
// grew with the square of the size would show the size ratio itself, 1,024 or 10.
constexpr double kTargetGrowth = 1.5;

struct Size {
    const char* name;
    std::size_t bytes;
};
constexpr Size kSizes[] = {{"1 KB", 1 << 10}, {"1 MB", 1 << 20}, {"10 MB", 10 << 20}};

const tolvek::ReportValues& Values() {
    static const tolvek::ReportValues values{
        // 山田太郎
        .name =
            "\x8ER\x93"
            "c\x91\xBE\x98Y",
        // アベレージヒッター
        .typeName =
            "\x83"
            "A\x83x\x83\x8C\x81[\x83W\x83q\x83"
            "b\x83^\x81[",
        .counts = {.batting = "10", .running = "5", .fielding = "3"},
        .current = {.meet = "40", .power = "50", .run = "60", .defense = "70"},
        .gains = {4, 5, 6, 7},
        .next = {44, 55, 66, 77}};
    return values;
}

constexpr const char* kLine =
    "[name] [type] [bat] [run] [def] [m0] [p0] [r0] [d0] [m1] [p1] [r1] [d1] [m2] [p2] [r2] "
    "[d2]\r\n";

// The same line as the fill must produce it, written out by hand.
std::string ExpectedLine() {
    const tolvek::ReportValues& v = Values();
    std::string line = v.name + ' ' + v.typeName + ' ' + v.counts.batting + ' ' + v.counts.running +
                       ' ' + v.counts.fielding;
    for (const std::string& s : {v.current.meet, v.current.power, v.current.run, v.current.defense})
        line += ' ' + s;
    for (const int n : {v.gains.meet, v.gains.power, v.gains.run, v.gains.defense, v.next.meet,
                        v.next.power, v.next.run, v.next.defense}) {
        line += ' ' + std::to_string(n);
    }
    return line + "\r\n";
}

// Whole placeholder lines up to `bytes`, the rest filled with the start of one more line cut
// before its first placeholder would be cut.
std::string TemplateOf(std::size_t bytes, std::size_t& lines) {
    const std::string line = kLine;
    std::string text;
    text.reserve(bytes);
    lines = 0;
    while (text.size() + line.size() <= bytes) {
        text += line;
        ++lines;
    }
    text.append(bytes - text.size(), ' ');
    return text;
}

bool FillWrong = false;

void BM_Fill(benchmark::State& state, std::size_t bytes) {
    std::size_t lines = 0;
    const std::string templ = TemplateOf(bytes, lines);
    std::string expected;
    for (std::size_t i = 0; i < lines; ++i)
        expected += ExpectedLine();
    expected.append(bytes - lines * std::string(kLine).size(), ' ');
    std::string out;
    for (auto _ : state) {
        out = tolvek::FillTemplate(templ, Values());
        benchmark::DoNotOptimize(out.data());
    }
    if (out != expected) {
        FillWrong = true;
        state.SkipWithError("the fill did not replace every placeholder as expected");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes) * kPasses);
}

}  // namespace

int main(int argc, char** argv) {
    for (const Size& size : kSizes) {
        benchmark::RegisterBenchmark((std::string("fill ") + size.name).c_str(), BM_Fill,
                                     size.bytes)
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
    if (FillWrong || collector.errors || collector.medianSeconds.size() != std::size(kSizes)) {
        std::fprintf(stderr, "fill_benchmark: a fill was wrong or did not run\n");
        return 2;
    }

    bool allHold = true;
    double previousSeconds = 0;
    const Size* previous = nullptr;
    for (const Size& size : kSizes) {
        const double seconds = collector.medianSeconds[std::string("fill ") + size.name];
        const double mbPerPass = size.bytes * double{kPasses} / seconds / 1e6;
        const bool fast = mbPerPass >= kTargetMbPerPass;
        allHold = allHold && fast;
        tolvek::bench::PrintRow(Format("template fill: %s template", size.name),
                                Format("%.3f ms = %.0f MB/s per pass", seconds * 1e3, mbPerPass),
                                "", "", Format(">= %.0f MB/s per pass", kTargetMbPerPass),
                                tolvek::bench::Holds(fast));
        if (previous) {
            const double growth =
                (seconds / previousSeconds) / (double(size.bytes) / double(previous->bytes));
            const bool linear = growth <= kTargetGrowth;
            allHold = allHold && linear;
            tolvek::bench::PrintRow(
                Format("template fill growth: %s to %s", previous->name, size.name),
                Format("%.2f", growth), "", "", Format("<= %.1f (1 = linear)", kTargetGrowth),
                tolvek::bench::Holds(linear));
        }
        previous = &size;
        previousSeconds = seconds;
    }
    return allHold ? 0 : 1;
}
