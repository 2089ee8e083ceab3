// Measures what a session's removal of every player of a 1,000,000-player roster (the player
// list's Ctrl+A, Delete, はい) costs later: the start-up after a crash, which reads the roster
// and takes over the journal that holds the removals, and the close that merges the removals
// into a roster file another copy of the program changed meanwhile. The data files' own code
// does the work (no window), on a temporary folder.
//
//   replay_harness [--runs N] [--players N]
//
// Every figure is the median of N runs (5 unless told), each on fresh files. Exit status: 0
// when every target holds, 1 when one is missed, 2 when a fixture could not be built or the
// work did not do what was measured.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/japanese_names.h"
#include "bench/table_row.h"
#include "common/file_io.h"
#include "store/roster.h"
#include "store/session_files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tolvek::DataFile;
using tolvek::SessionFiles;

constexpr double kTargetMs = 3000;
// What the other copy of the program stored while this one ran.
constexpr std::string_view kOtherCopysPlayer = "Other=1 2 3 4 5";

std::string RosterText(int players) {
    std::string text;
    text.reserve(static_cast<std::size_t>(players) * 32);
    for (int i = 0; i < players; ++i) {
        text.append(kFamilyNames[i % 10]).append(kGivenNames[(i / 10) % 10]);
        text.append(std::to_string(i)).append("=").append(std::to_string(i % 5 + 1));
        text.append(" ").append(std::to_string(i % 250)).append(" 60 70 90\r\n");
    }
    return text;
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A folder of its own for one run, removed afterwards.
class Folder {
public:
    explicit Folder(int run) {
        path_ = fs::temp_directory_path() /
                ("tolvek-replay-" + std::to_string(::getpid()) + "-" + std::to_string(run));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string Executable() const { return (path_ / "tolvek").string(); }
    std::string Roster() const { return (path_ / "tolvek.txt").string(); }

private:
    fs::path path_;
};

SessionFiles Open(const Folder& folder) {
    SessionFiles files(folder.Executable(), tolvek::DataFilePaths::Beside(folder.Executable()));
    files.Check(DataFile::Roster);
    if (files.LoadRoster().error) {
        throw std::runtime_error("the roster could not be read");
    }
    return files;
}

// A session that removed every player and wrote the removals to its journal.
void RemoveEveryPlayer(SessionFiles& files) {
    tolvek::Roster& roster = *files.RosterList();
    std::vector<std::size_t> every(roster.Count());
    for (std::size_t i = 0; i < every.size(); ++i) {
        every[i] = i;
    }
    roster.RemoveAll(every);
    if (files.JournalChanges()) {
        throw std::runtime_error("the journal could not be written");
    }
}

// The start-up after a crash that left the journal of every player's removal.
double RecoveryMs(const std::string& text, int players, int run) {
    const Folder folder(run);
    tolvek::ReplaceFileBytes(folder.Roster(), text);
    {
        SessionFiles crashed = Open(folder);
        RemoveEveryPlayer(crashed);
    }  // ends without its close: the journal stays
    const Clock::time_point start = Clock::now();
    SessionFiles next = Open(folder);
    const tolvek::RecoveryReport report = next.RecoverJournals();
    const double ms = MsSince(start);
    if (report.error || report.recovered != static_cast<std::size_t>(players) ||
        next.RosterList()->Count() != 0) {
        throw std::runtime_error("the recovery did not remove every player");
    }
    return ms;
}

// The close of a session that removed every player, when another copy stored one meanwhile.
double MergeMs(const std::string& text, int run) {
    const Folder folder(run);
    tolvek::ReplaceFileBytes(folder.Roster(), text);
    SessionFiles files = Open(folder);
    RemoveEveryPlayer(files);
    tolvek::ReplaceFileBytes(folder.Roster(), text + std::string(kOtherCopysPlayer) + "\r\n");
    const Clock::time_point start = Clock::now();
    const tolvek::SaveReport report = files.Save(DataFile::Roster, {});
    const double ms = MsSince(start);
    if (report.error || !report.rosterMerged ||
        tolvek::ReadFileBytes(folder.Roster()) != std::string(kOtherCopysPlayer) + "\r\n") {
        throw std::runtime_error("the merge did not keep only the other copy's player");
    }
    files.Release();
    return ms;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    int runs = 5;
    int players = 1000000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--players") == 0) {
            players = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    const std::string text = RosterText(players);
    std::vector<double> recovery, merge;
    try {
        for (int run = 0; run < runs; ++run) {
            recovery.push_back(RecoveryMs(text, players, run));
            merge.push_back(MergeMs(text, run));
            std::fprintf(stderr, "run %d: recovery %.0f ms, merge %.0f ms\n", run, recovery.back(),
                         merge.back());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "replay_harness: %s\n", error.what());
        return 2;
    }
    using tolvek::bench::Format;
    const std::string removals = Format("%d removals: ", players);
    const double recoveryMs = Median(recovery);
    const double mergeMs = Median(merge);
    tolvek::bench::PrintRow(removals + "start-up after a crash (roster read, journal taken over)",
                            Format("%.0f ms", recoveryMs), "3000 ms",
                            Format("%.2f", recoveryMs / kTargetMs), "< 3000 ms",
                            tolvek::bench::Holds(recoveryMs < kTargetMs));
    tolvek::bench::PrintRow(removals + "merge at close into a file changed meanwhile",
                            Format("%.0f ms", mergeMs), "3000 ms",
                            Format("%.2f", mergeMs / kTargetMs), "< 3000 ms",
                            tolvek::bench::Holds(mergeMs < kTargetMs));
    return recoveryMs < kTargetMs && mergeMs < kTargetMs ? 0 : 1;
}
