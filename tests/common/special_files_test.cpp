// Files that are not what a save expects: special files in a data file's place, leftovers of
// killed saves, another user's file, and the reasons the system gives for a failure.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "common/file_error.h"
#include "common/file_io.h"
#include "support/cases.h"
#include "support/file_hooks.h"
#include "support/files.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;

using test_support::NamesIn;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

using test_support::ErrorOf;

enum class Node { Fifo, Socket, LinkToFifo, DanglingLink, LinkToFolder };

struct NodeCase : test_support::NamedCase<NodeCase> {
    Node node;
};

// Runs the same checks for each kind of node. The tests call Make themselves, once the path is
// chosen; a failed ASSERT in Make ends Make alone, but the test still counts as failed.
class SpecialNodeTest : public ::testing::TestWithParam<NodeCase> {
protected:
    // Puts the node at `path`; what is beside it goes into the same folder.
    void Make(const std::string& path) {
        const std::string fifo = dir_.File("fifo");
        switch (GetParam().node) {
            case Node::Fifo:
                ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
                break;
            case Node::Socket: {
                // Kept in a member so that the destructor closes it, even when an ASSERT below
                // leaves early.
                socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                // Strictly less, because std::strcpy also writes the closing NUL.
                ASSERT_LT(path.size(), sizeof address.sun_path);
                std::strcpy(address.sun_path, path.c_str());
                ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address),
                          0);
                break;
            }
            case Node::LinkToFifo:
                ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
                ASSERT_EQ(::symlink(fifo.c_str(), path.c_str()), 0);
                break;
            case Node::DanglingLink:
                ASSERT_EQ(::symlink(dir_.File("gone").c_str(), path.c_str()), 0);
                break;
            case Node::LinkToFolder:
                fs::create_directory(dir_.Path() / "folder");
                ASSERT_EQ(::symlink(dir_.File("folder").c_str(), path.c_str()), 0);
                break;
        }
    }
    ~SpecialNodeTest() override {
        if (socket_ >= 0)
            ::close(socket_);
    }
    TempDir dir_;
    int socket_ = -1;
};

TEST_P(SpecialNodeTest, IsNeverReplaced) {
    const std::string path = dir_.File("roster.txt");
    Make(path);
    struct stat before {};
    // lstat looks at the link itself; stat would follow it and fail on the dangling one.
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    // Taken after Make, so that the fifo or folder a link points to is already among the names.
    const std::set<std::string> names = NamesIn(dir_.Path());

    const std::optional<FileError> error = ErrorOf([&] { ReplaceFileBytes(path, "new\r\n"); });
    ASSERT_TRUE(error) << "no error raised";
    EXPECT_EQ(error->kind(), FileError::Kind::Create);
    EXPECT_FALSE(error->reason().empty());
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    // A temporary renamed over the path would bring another inode with it.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the node was replaced";
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(NamesIn(dir_.Path()), names) << "nothing created, nothing left behind";
}

// Reading never waits for a writer, and never reads what is not a regular file. A read that
// waited would never end; it runs in a child process that the test ends when it has to.
TEST_P(SpecialNodeTest, IsNeverReadAndNeverWaitedFor) {
    const std::string path = dir_.File("roster.txt");
    Make(path);
    // The child leaves through _exit, so that the destructors and exit handlers it shares with the
    // parent do not run twice. Its status carries the result: 0 for the expected Open error, 2 for
    // another FileError, 3 for a read that returned.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            ReadFileBytes(path);
        } catch (const FileError& error) {
            ::_exit(error.kind() == FileError::Kind::Open ? 0 : 2);
        }
        ::_exit(3);  // read as if it were a file
    }
    int status = 0;
    pid_t done = 0;
    // With WNOHANG, waitpid gives 0 while the child still runs. The loop asks about every 10 ms
    // and gives up when waited reaches 60000, after 6000 pauses or about a minute.
    for (int waited = 0; waited < 60000 && (done = ::waitpid(child, &status, WNOHANG)) == 0;
         waited += 10) {
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    // SIGKILL ends a child blocked in a system call too, and the second waitpid collects it, so no
    // zombie is left.
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the read waits";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: wrong error, 3: no error";
}

INSTANTIATE_TEST_SUITE_P(Nodes, SpecialNodeTest,
                         ::testing::Values(NodeCase{"Fifo", Node::Fifo},
                                           NodeCase{"Socket", Node::Socket},
                                           NodeCase{"LinkToFifo", Node::LinkToFifo},
                                           NodeCase{"DanglingLink", Node::DanglingLink},
                                           NodeCase{"LinkToFolder", Node::LinkToFolder}),
                         test_support::RowName());

TEST(FileErrorTest, ReportAddsThePathAndTheSystemsReasonOnASecondLine) {
    TempDir dir;
    // The folder is missing, not just the file, so a save cannot create anything there and fails
    // with ENOENT.
    const std::string path = dir.File("no/such/folder.txt");
    const std::optional<FileError> error = ErrorOf([&] { ReplaceFileBytes(path, "x"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->reason(), std::strerror(ENOENT));
    EXPECT_EQ(error->Report(),
              std::string(error->what()) + "\n" + path + ": " + std::strerror(ENOENT));
    const std::optional<FileError> missing = ErrorOf([&] { ReadFileBytes(dir.File("gone")); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->reason(), std::strerror(ENOENT));
}

TEST(ReplaceFileBytesTest, AFailedFlushKeepsTheOldFileAndLeavesNoTemporary) {
    TempDir dir;
    const std::string path = dir.File("roster.txt");
    WriteBytes(path, "old\r\n");
    // Returning true makes the operation fail. The hook compares with the roster's own path, so
    // the test relies on the flush being announced under that name and not under the temporary's.
    const test_support::ScopedFileHook guard(
        [&path](FileOperation operation, const std::string& p) {
            return operation == FileOperation::Flush && p == path;
        });
    const std::optional<FileError> error = ErrorOf([&] { ReplaceFileBytes(path, "new\r\n"); });
    ASSERT_TRUE(error);
    // The new bytes may not have reached the disk, so a failed flush counts as a failed write, and
    // the roster must still hold the old ones.
    EXPECT_EQ(error->kind(), FileError::Kind::Write);
    EXPECT_EQ(error->reason(), std::strerror(EIO));
    EXPECT_EQ(ReadBytes(path), "old\r\n");
    EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"roster.txt"});
}

// A file of another user, replaced by a program with the right to change owners (root): the
// replacement is still that user's, with the same group and permissions.
TEST(ReplaceFileBytesTest, KeepsTheOwnerGroupAndMode) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only a privileged user can give a file away";
    }
    TempDir dir;
    const std::string path = dir.File("roster.txt");
    WriteBytes(path, "old\r\n");
    // A file newly made by root would belong to root, so finding 65534 again shows that the owner
    // and group were carried over.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ReplaceFileBytes(path, "new\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes(path), "new\r\n");
}

TEST(RemoveLeftoverTemporariesTest, RemovesOnlyUnlockedLeftoversOfThatFile) {
    TempDir dir;
    const std::string path = dir.File("tolvek.txt");
    WriteBytes(path, "roster\r\n");
    // What must remain after the clean-up: the roster, a leftover that is locked, and names that
    // differ in some detail from the pattern of a dot, the file's name, sixteen lower-case
    // hexadecimal digits and .tmp.
    const std::set<std::string> kept = {
        "tolvek.txt",
        ".tolvek.txt.fedcba9876543210.tmp",  // being written: locked
        ".tolvek.txt.0123456789ABCDEF.tmp",  // not a name a save gives
        ".tolvek.txt.0123.tmp",
        ".tolvek.ini.0123456789abcdef.tmp",  // another file's
        "tolvek.txt.0123456789abcdef.tmp",
        ".tolvek.txt.0123456789abcdef.bak",  // the old bytes a failed in-place save kept
    };
    for (const std::string& name : kept) {
        if (name != "tolvek.txt")
            WriteBytes(dir.File(name), "x");
    }
    // One leftover has content and the next is empty; both must go.
    WriteBytes(dir.File(".tolvek.txt.0123456789abcdef.tmp"), "left by a killed save");
    WriteBytes(dir.File(".tolvek.txt.aaaaaaaaaaaaaaaa.tmp"), "");
    // flock belongs to this opening of the file, so a second open in the same process meets the
    // lock as another program would. It has to be held until RemoveLeftoverTemporaries returns.
    const int locked = ::open(dir.File(".tolvek.txt.fedcba9876543210.tmp").c_str(), O_RDONLY);
    ASSERT_GE(locked, 0);
    ASSERT_EQ(::flock(locked, LOCK_EX), 0);

    RemoveLeftoverTemporaries(path);
    EXPECT_EQ(NamesIn(dir.Path()), kept);
    ::close(locked);
}

// A leftover lies in the target's folder and bears the target's name, roster.txt, not link.txt.
// The clean-up is given the link, so it has to follow it before it looks.
TEST(RemoveLeftoverTemporariesTest, LooksBesideTheTargetOfALink) {
    TempDir dir;
    fs::create_directory(dir.Path() / "real");
    WriteBytes(dir.File("real/roster.txt"), "x");
    WriteBytes(dir.File("real/.roster.txt.0123456789abcdef.tmp"), "left");
    fs::create_symlink(dir.Path() / "real/roster.txt", dir.Path() / "link.txt");
    RemoveLeftoverTemporaries(dir.File("link.txt"));
    EXPECT_EQ(NamesIn(dir.Path() / "real"), std::set<std::string>{"roster.txt"});
}

TEST(NameTheSameFileTest, SameTextOrSameFileThroughALink) {
    TempDir dir;
    WriteBytes(dir.File("program"), "x");
    // Same content as program, so that equal bytes cannot pass for the same file.
    WriteBytes(dir.File("other"), "x");
    fs::create_symlink(dir.Path() / "program", dir.Path() / "play.txt");
    EXPECT_TRUE(NameTheSameFile(dir.File("program"), dir.File("program")));
    EXPECT_TRUE(NameTheSameFile(dir.File("play.txt"), dir.File("program")));
    EXPECT_FALSE(NameTheSameFile(dir.File("other"), dir.File("program")));
    // A path without a file gives false, not an error.
    EXPECT_FALSE(NameTheSameFile(dir.File("missing"), dir.File("program")));
}

}  // namespace
}  // namespace tolvek
