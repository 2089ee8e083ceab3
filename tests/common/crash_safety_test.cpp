// A save killed part-way, as when the program is killed or the machine loses power during a
// save: the file always holds one complete version, and what the killed save left behind does
// not stop the next save.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "support/files.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;

using test_support::NamesIn;
using test_support::ReadBytes;
using test_support::TempDir;

// A large roster-like text whose every line names its version, so that a file mixing the two
// versions, or cut short, is told apart from both.
std::string Version(char mark, std::size_t lines) {
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        text += std::string(40, mark) + "=" + std::to_string(i) + " 1 2 3 4\r\n";
    }
    return text;
}

// What a save leaves beside the file when it is killed before its rename.
bool IsTemporaryOf(const std::string& name, const std::string& file) {
    static const std::regex pattern(R"(\.(.+)\.[0-9a-f]{16}\.tmp)");
    std::smatch match;
    return std::regex_match(name, match, pattern) && match[1] == file;
}

void SleepMicroseconds(long us) {
    timespec pause{us / 1000000, (us % 1000000) * 1000};
    while (::nanosleep(&pause, &pause) != 0) {
    }
}

TEST(CrashSafetyTest, SaveKilledAtAnyMomentLeavesOneWholeVersion) {
    TempDir dir;
    const fs::path path = dir.Path() / "roster.txt";
    const std::string a = Version('A', 60000);  // about 3.5 MB
    const std::string b = Version('B', 90000);  // about 5 MB
    ReplaceFileBytes(path.string(), a);

    // Spread over a few save durations; the exact moment of each kill does not matter, only
    // that the kills fall at many different points of a save.
    const long delaysUs[] = {0,     150,   400,   900,   1700,  2900,  4600,  7000,
                             10000, 14000, 19000, 25000, 33000, 43000, 56000, 72000};
    int round = 0;
    for (const long delay : delaysUs) {
        SCOPED_TRACE("kill " + std::to_string(round++) + " after " + std::to_string(delay) + " us");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            try {
                for (unsigned n = 0;; ++n) {
                    ReplaceFileBytes(path.string(), n % 2 == 0 ? b : a);
                    if (n == 0) {
                        (void)!::write(ready[1], "!", 1);  // saving is under way
                    }
                }
            } catch (...) {
            }
            ::_exit(1);  // a save failed; the parent sees the wrong exit
        }
        ::close(ready[1]);
        char signal = 0;
        const bool started = ::read(ready[0], &signal, 1) == 1;
        ::close(ready[0]);
        SleepMicroseconds(delay);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(started) << "the saving process failed before its first save ended";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "a save failed in the saving process";

        const std::string now = ReadBytes(path);
        ASSERT_TRUE(now == a || now == b)
            << "the file is neither version: " << now.size() << " bytes";
        // The next save succeeds beside whatever the killed one left.
        ReplaceFileBytes(path.string(), a);
        ASSERT_EQ(ReadBytes(path), a);
    }
    for (const std::string& name : NamesIn(dir.Path())) {
        EXPECT_TRUE(name == "roster.txt" || IsTemporaryOf(name, "roster.txt"))
            << "unexpected file " << name;
    }
}

// The saving process dies right after creating its temporary file. It was forked after a save,
// so it draws its temporary names from the same sequence as this process: the leftover bears
// the very name this process's next save would pick.
TEST(CrashSafetyTest, LeftoverOfASaveKilledAtItsStartDoesNotStopTheNextSave) {
    TempDir dir;
    const fs::path path = dir.Path() / "roster.txt";
    ReplaceFileBytes(path.string(), "old\r\n");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The fault seam is asked once the temporary file exists; dying there is a kill at the
        // start of writing.
        SetFileFaultHook([](FileOperation, const std::string&) -> bool { ::_exit(0); });
        try {
            ReplaceFileBytes(path.string(), "new\r\n");
        } catch (...) {
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(ReadBytes(path), "old\r\n");
    std::vector<std::string> leftovers;
    for (const std::string& name : NamesIn(dir.Path())) {
        if (name != "roster.txt")
            leftovers.push_back(name);
    }
    ASSERT_EQ(leftovers.size(), 1u) << "the killed save left its temporary file";
    EXPECT_TRUE(IsTemporaryOf(leftovers[0], "roster.txt")) << leftovers[0];

    ReplaceFileBytes(path.string(), "next\r\n");
    EXPECT_EQ(ReadBytes(path), "next\r\n");
    ReplaceFileBytes(path.string(), "and again\r\n");
    EXPECT_EQ(ReadBytes(path), "and again\r\n");
}

}  // namespace
}  // namespace tolvek
