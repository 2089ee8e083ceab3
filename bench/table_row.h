#pragma once
// One line of the benchmark table, in the form ./benchmark collects from every harness:
//   ROW <tab> figure <tab> measured <tab> reference <tab> ratio <tab> target <tab> holds
// Pure C++, so that the benchmarks without Qt can print rows too.

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <string>

namespace tolvek::bench {

inline std::string Format(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// `holds` is "yes", "NO", or "-" for a figure that has no target of its own.
inline void PrintRow(const std::string& figure, const std::string& measured,
                     const std::string& reference, const std::string& ratio,
                     const std::string& target, const char* holds) {
    std::printf("ROW\t%s\t%s\t%s\t%s\t%s\t%s\n", figure.c_str(), measured.c_str(),
                reference.c_str(), ratio.c_str(), target.c_str(), holds);
    std::fflush(stdout);
}

// The process's peak resident memory (VmHWM) in kB, or -1 where the system does not tell.
inline long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

inline const char* Holds(bool holds) {
    return holds ? "yes" : "NO";
}

}  // namespace tolvek::bench
