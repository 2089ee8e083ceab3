// What a save keeps of the file it replaces on POSIX systems: owner, group, permissions, access
// control list and extended attributes, also for another user's file; what it refuses to
// touch (a file the user may not write); and the permissions a new file gets.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/file_error.h"
#include "common/file_io.h"
#include "common/locked_file.h"
#include "support/cases.h"
#include "support/file_hooks.h"
#include "support/files.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;

using test_support::ErrorOf;
using test_support::NamesIn;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

constexpr uid_t kOwner = 1234;  // the owner of another user's file
constexpr uid_t kUser = 4321;   // the user who saves it

constexpr char kAccessList[] = "system.posix_acl_access";
constexpr char kDefaultAccessList[] = "system.posix_acl_default";

// An access control list as the system stores it in its extended attribute: a version, then
// (tag, permissions, id) entries in the order of their tags.
std::string AccessList(mode_t mode, std::optional<uid_t> namedUser) {
    std::string list;
    const auto add32 = [&](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            list += static_cast<char>((value >> shift) & 0xFF);
    };
    const auto entry = [&](std::uint16_t tag, unsigned permissions, std::uint32_t id) {
        list += static_cast<char>(tag & 0xFF);
        list += static_cast<char>(tag >> 8);
        list += static_cast<char>(permissions);
        list += '\0';
        add32(id);
    };
    constexpr std::uint32_t kNoId = 0xFFFFFFFF;
    add32(2);
    entry(0x01, (mode >> 6) & 7, kNoId);  // the owner
    if (namedUser)
        entry(0x02, 6, *namedUser);       // the named user may read and write
    entry(0x04, (mode >> 3) & 7, kNoId);  // the group
    entry(0x10, 6, kNoId);                // the mask
    entry(0x20, mode & 7, kNoId);         // others
    return list;
}

// The value of an extended attribute; none when the file has none of that name.
std::optional<std::string> Attribute(const std::string& path, const char* name) {
    char value[4096];
    const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
    if (size < 0)
        return std::nullopt;
    return std::string(value, static_cast<std::size_t>(size));
}

// Sets an extended attribute; false when the file system keeps no such attributes.
bool SetAttribute(const std::string& path, const char* name, const std::string& value) {
    if (::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0)
        return true;
    EXPECT_TRUE(errno == ENOTSUP || errno == EOPNOTSUPP) << name << ": " << std::strerror(errno);
    return false;
}

struct stat StatOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// What a file is apart from its bytes: who owns it, who may use it, and what it carries.
struct Identity {
    ino_t inode;
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::optional<std::string> accessList;
    std::optional<std::string> note;
};

Identity IdentityOf(const std::string& path) {
    const struct stat info = StatOf(path);
    return {info.st_ino,
            info.st_uid,
            info.st_gid,
            info.st_mode & 07777,
            Attribute(path, kAccessList),
            Attribute(path, "user.note")};
}

void ExpectKept(const Identity& before, const Identity& after) {
    EXPECT_EQ(after.owner, before.owner);
    EXPECT_EQ(after.group, before.group);
    EXPECT_EQ(after.mode, before.mode) << std::oct << after.mode << " instead of " << before.mode;
    EXPECT_EQ(after.accessList, before.accessList) << "the access control list";
    EXPECT_EQ(after.note, before.note) << "the extended attribute user.note";
}

// The outcome of a save run as another process: its error, if any, and what the process
// noted on the way.
struct ChildSave {
    std::optional<FileError> error;
    std::string notes;
};

// Runs `save` in a child process as user and group kUser without other groups, as a second
// user on the machine would save. `save` returns notes for the test to check.
ChildSave SaveAsTheUser(const std::function<std::string()>& save) {
    int channel[2];
    EXPECT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string report;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kUser, kUser, kUser) != 0 ||
            ::setresuid(kUser, kUser, kUser) != 0) {
            report = "!cannot become the user";
        } else {
            try {
                report = "N" + save();
            } catch (const FileError& error) {
                report = "E" + std::to_string(static_cast<int>(error.kind())) + '\n' +
                         error.path() + '\n' + error.reason();
            }
        }
        (void)!::write(channel[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string report;
    char piece[4096];
    for (ssize_t n; (n = ::read(channel[0], piece, sizeof piece)) > 0;)
        report.append(piece, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the saving process died";
    ChildSave outcome;
    if (report.starts_with("N")) {
        outcome.notes = report.substr(1);
    } else if (report.starts_with("E")) {
        const std::size_t kindEnd = report.find('\n');
        const std::size_t pathEnd = report.find('\n', kindEnd + 1);
        outcome.error.emplace(static_cast<FileError::Kind>(std::stoi(report.substr(1, kindEnd))),
                              report.substr(kindEnd + 1, pathEnd - kindEnd - 1),
                              report.substr(pathEnd + 1));
    } else {
        ADD_FAILURE() << "the saving process said: " << report;
    }
    return outcome;
}

// ---- The save's own file keeps everything it had ----

struct KeptCase : test_support::NamedCase<KeptCase> {
    mode_t mode;
    bool namedUser;      // an access control list entry for user nobody
    bool folderDefault;  // a default access control list on the folder
};

class KeptAttributesTest : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptAttributesTest, SurviveASave) {
    const KeptCase& row = GetParam();
    TempDir dir;
    const std::string path = dir.File("roster.txt");
    WriteBytes(path, "old\r\n");
    ASSERT_EQ(::chmod(path.c_str(), row.mode), 0);
    if (!SetAttribute(path, "user.note", "keep"))
        GTEST_SKIP() << "this file system keeps no extended attributes";
    if (row.namedUser && !SetAttribute(path, kAccessList, AccessList(row.mode, 65534)))
        GTEST_SKIP() << "this file system keeps no access control lists";
    if (row.folderDefault &&
        !SetAttribute(dir.Path().string(), kDefaultAccessList, AccessList(0777, 65534)))
        GTEST_SKIP() << "this file system keeps no access control lists";
    const Identity before = IdentityOf(path);

    ReplaceFileBytes(path, "new\r\n");

    EXPECT_EQ(ReadBytes(path), "new\r\n");
    const Identity after = IdentityOf(path);
    EXPECT_NE(after.inode, before.inode) << "the file was not replaced but written into";
    ExpectKept(before, after);
    EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"roster.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Files, KeptAttributesTest,
    ::testing::Values(KeptCase{"AccessListForAnotherUserAndANote", 0640, true, false},
                      KeptCase{"NoAccessListInAFolderThatGivesOne", 0640, false, true},
                      KeptCase{"AccessListInAFolderThatGivesAnother", 0600, true, true}),
    test_support::RowName());

// ---- Another user's file is written in place and stays that user's ----

struct ForeignCase : test_support::NamedCase<ForeignCase> {
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool namedUser;  // an access control list entry that lets kUser read and write
};

class AnotherUsersFileTest : public ::testing::TestWithParam<ForeignCase> {
protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only a privileged user can make another user's file";
        ASSERT_EQ(::chown(dir_.Path().c_str(), kUser, kUser), 0);  // the user's folder
        const ForeignCase& row = GetParam();
        WriteBytes(path_, kOld);
        ASSERT_EQ(::chown(path_.c_str(), row.owner, row.group), 0);
        ASSERT_EQ(::chmod(path_.c_str(), row.mode), 0);
        if (!SetAttribute(path_, "user.note", "keep"))
            GTEST_SKIP() << "this file system keeps no extended attributes";
        if (row.namedUser && !SetAttribute(path_, kAccessList, AccessList(row.mode, kUser)))
            GTEST_SKIP() << "this file system keeps no access control lists";
        before_ = IdentityOf(path_);
    }

    static constexpr char kOld[] = "an old roster longer than the new one\r\n";
    TempDir dir_;
    const std::string path_ = dir_.File("roster.txt");
    Identity before_{};
};

TEST_P(AnotherUsersFileTest, IsWrittenInPlaceAfterAFlushedCopy) {
    const std::string path = path_;
    const ChildSave outcome = SaveAsTheUser([&path] {
        // The copy of the old bytes must be whole and on disk before the file is touched.
        std::string notes;
        const test_support::ScopedFlushWrapper flushes(
            [&](const std::string& file, const std::function<bool()>& flush) {
                if (!NameTheSameFile(file, path))
                    notes +=
                        ReadBytes(file) == kOld && ReadBytes(path) == kOld ? "copy " : "late copy ";
                return flush();
            });
        ReplaceFileBytes(path, "new\r\n");
        return notes;
    });

    ASSERT_FALSE(outcome.error) << outcome.error->Report();
    EXPECT_EQ(outcome.notes, "copy ");
    EXPECT_EQ(ReadBytes(path_), "new\r\n");
    const Identity after = IdentityOf(path_);
    EXPECT_EQ(after.inode, before_.inode);
    ExpectKept(before_, after);
    EXPECT_EQ(NamesIn(dir_.Path()), std::set<std::string>{"roster.txt"}) << "the copy is gone";
}

TEST_P(AnotherUsersFileTest, AFailedWriteLeavesTheOldBytes) {
    const std::string path = path_;
    const ChildSave outcome = SaveAsTheUser([&path] {
        const test_support::ScopedFileHook hook([&](FileOperation operation, const std::string& p) {
            return operation == FileOperation::Replace && p == path;
        });
        ReplaceFileBytes(path, "new content, half of which reaches the file\r\n");
        return std::string();
    });

    ASSERT_TRUE(outcome.error) << "no error raised";
    EXPECT_EQ(outcome.error->kind(), FileError::Kind::Write);
    EXPECT_EQ(outcome.error->reason(), std::strerror(EIO));
    EXPECT_EQ(ReadBytes(path_), kOld);
    ExpectKept(before_, IdentityOf(path_));
    EXPECT_EQ(NamesIn(dir_.Path()), std::set<std::string>{"roster.txt"});
}

// The old bytes cannot be put back either (every flush of the file fails): the copy stays,
// and the error says where it is.
TEST_P(AnotherUsersFileTest, ACopyThatCouldNotBePutBackIsKeptAndNamed) {
    const std::string path = path_;
    const ChildSave outcome = SaveAsTheUser([&path] {
        const test_support::ScopedFlushWrapper flushes(
            [&](const std::string& file, const std::function<bool()>& flush) {
                return !NameTheSameFile(file, path) && flush();
            });
        ReplaceFileBytes(path, "new\r\n");
        return std::string();
    });

    ASSERT_TRUE(outcome.error) << "no error raised";
    EXPECT_EQ(outcome.error->kind(), FileError::Kind::Write);
    std::set<std::string> others = NamesIn(dir_.Path());
    others.erase("roster.txt");
    ASSERT_EQ(others.size(), 1u) << "the copy of the old bytes is kept";
    const std::string copy = dir_.File(*others.begin());
    EXPECT_EQ(ReadBytes(copy), kOld);
    EXPECT_NE(outcome.error->reason().find(copy), std::string::npos) << outcome.error->reason();
    EXPECT_EQ(ReadBytes(path_), kOld) << "the old bytes are put back all the same";
    EXPECT_EQ(copy.find(dir_.File(".roster.txt.")), 0u) << "a hidden name beside the file";
    ExpectKept(before_, IdentityOf(path_));

    // The copy is no leftover temporary file of a killed save: a clean-up leaves it.
    RemoveLeftoverTemporaries(path_);
    EXPECT_TRUE(fs::exists(copy));
}

INSTANTIATE_TEST_SUITE_P(
    Files, AnotherUsersFileTest,
    ::testing::Values(ForeignCase{"SharedThroughAnAccessList", kOwner, kOwner, 0600, true},
                      ForeignCase{"OwnFileOfAGroupTheUserIsNotIn", kUser, kOwner, 0640, false}),
    test_support::RowName());

// ---- A file the user may not write is left as it is ----

struct ProtectedCase : test_support::NamedCase<ProtectedCase> {
    mode_t mode;
    bool anotherUsers;  // owned by kOwner and saved by kUser; else the test's own file
};

class WriteProtectedFileTest : public ::testing::TestWithParam<ProtectedCase> {};

TEST_P(WriteProtectedFileTest, IsReportedAndLeftAsItIs) {
    const ProtectedCase& row = GetParam();
    if (row.anotherUsers && ::geteuid() != 0)
        GTEST_SKIP() << "only a privileged user can make another user's file";
    TempDir dir;
    const std::string path = dir.File("tolvek.txt");
    WriteBytes(path, "old\r\n");
    ASSERT_EQ(::chmod(path.c_str(), row.mode), 0);
    if (row.anotherUsers) {
        ASSERT_EQ(::chown(path.c_str(), kOwner, kOwner), 0);
        ASSERT_EQ(::chown(dir.Path().c_str(), kUser, kUser), 0);
    }
    const Identity before = IdentityOf(path);

    const auto save = [&path] {
        ReplaceFileBytes(path, "new\r\n");
        return std::string();
    };
    const std::optional<FileError> error =
        row.anotherUsers ? SaveAsTheUser(save).error : ErrorOf([&] { save(); });

    ASSERT_TRUE(error) << "no error raised";
    EXPECT_EQ(error->kind(), FileError::Kind::Create);
    EXPECT_EQ(error->path(), path);
    EXPECT_EQ(error->reason(), std::strerror(EACCES));
    EXPECT_EQ(ReadBytes(path), "old\r\n");
    const Identity after = IdentityOf(path);
    EXPECT_EQ(after.inode, before.inode);
    ExpectKept(before, after);
    EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"tolvek.txt"});
}

INSTANTIATE_TEST_SUITE_P(Files, WriteProtectedFileTest,
                         ::testing::Values(ProtectedCase{"OwnReadOnly", 0444, false},
                                           ProtectedCase{"OwnReadableByTheOwnerOnly", 0400, false},
                                           ProtectedCase{"OwnWithoutAnyWritePermission", 0555,
                                                         false},
                                           ProtectedCase{"AnotherUsersReadableByAll", 0644, true}),
                         test_support::RowName());

// ---- A new file follows the user's mask ----

struct MaskCase : test_support::NamedCase<MaskCase> {
    mode_t mask;
    mode_t mode;
};

class NewFileModeTest : public ::testing::TestWithParam<MaskCase> {
protected:
    ~NewFileModeTest() override { ::umask(saved_); }
    mode_t saved_ = ::umask(GetParam().mask);
};

TEST_P(NewFileModeTest, FollowsTheUsersMask) {
    TempDir dir;
    const std::string path = dir.File("tolvek.txt");
    ReplaceFileBytes(path, "new\r\n");
    EXPECT_EQ(StatOf(path).st_mode & 07777, GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(Masks, NewFileModeTest,
                         ::testing::Values(MaskCase{"Mask022", 022, 0644},
                                           MaskCase{"Mask002", 002, 0664},
                                           MaskCase{"Mask027", 027, 0640}),
                         test_support::RowName());

// ---- Set-id bits, and a replacement that is private until it is whole ----

TEST(ReplacedFileModeTest, SetIdBitsAreKept) {
    TempDir dir;
    const std::string path = dir.File("tolvek.txt");
    WriteBytes(path, "old\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 02640), 0);
    ASSERT_EQ(StatOf(path).st_mode & 07777, 02640u) << "this file system keeps no set-id bits";
    ReplaceFileBytes(path, "new\r\n");
    EXPECT_EQ(StatOf(path).st_mode & 07777, 02640u);
}

// Even for the moment before it gets the old file's permissions, the replacement of a private
// file grants nobody else anything, whatever the user's mask.
TEST(ReplacedFileModeTest, TheReplacementOfAPrivateFileIsNeverOpenToOthers) {
    const mode_t savedMask = ::umask(0);
    TempDir dir;
    const std::string path = dir.File("tolvek.txt");
    WriteBytes(path, "old\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    std::vector<mode_t> seen;
    {
        // The hook runs once the replacement exists and before it gets its permissions.
        const test_support::ScopedFileHook hook([&](FileOperation operation, const std::string&) {
            if (operation == FileOperation::Replace) {
                for (const std::string& name : NamesIn(dir.Path())) {
                    if (name.ends_with(".tmp")) {
                        seen.push_back(StatOf(dir.File(name)).st_mode & 07777);
                    }
                }
            }
            return false;
        });
        ReplaceFileBytes(path, "new\r\n");
    }
    ::umask(savedMask);
    ASSERT_EQ(seen.size(), 1u) << "the replacement was not seen while it was written";
    EXPECT_EQ(seen[0] & 077, 0u) << std::oct << seen[0];
    EXPECT_EQ(ReadBytes(path), "new\r\n");
}

// ---- Files created beside the data: new, exclusive, private, never through a link ----

enum class Planted { Nothing, File, LinkToFile, DanglingLink };

struct PlantedCase : test_support::NamedCase<PlantedCase> {
    Planted planted;
};

class PrivateFileTest : public ::testing::TestWithParam<PlantedCase> {
protected:
    void SetUp() override {
        switch (GetParam().planted) {
            case Planted::Nothing:
                break;
            case Planted::File:
                WriteBytes(path_, "someone's");
                break;
            case Planted::LinkToFile:
                WriteBytes(victim_, "victim");
                ASSERT_EQ(::symlink(victim_.c_str(), path_.c_str()), 0);
                break;
            case Planted::DanglingLink:
                ASSERT_EQ(::symlink(victim_.c_str(), path_.c_str()), 0);
                break;
        }
    }
    void TearDown() override { ::umask(savedMask_); }

    // Whatever was planted is exactly as it was.
    void ExpectUntouched() {
        switch (GetParam().planted) {
            case Planted::Nothing:
                break;
            case Planted::File:
                EXPECT_EQ(ReadBytes(path_), "someone's");
                break;
            case Planted::LinkToFile:
                EXPECT_EQ(ReadBytes(victim_), "victim");
                break;
            case Planted::DanglingLink:
                EXPECT_FALSE(fs::exists(victim_)) << "created through the link";
                break;
        }
    }

    mode_t savedMask_ = ::umask(0);  // the most open mask: the file is private all the same
    TempDir dir_;
    const std::string path_ = dir_.File(".tolvek.txt.journal-0123456789abcdef");
    const std::string victim_ = dir_.File("victim");
};

TEST_P(PrivateFileTest, IsCreatedNewAndPrivateOrNotAtAll) {
    const std::intptr_t fd = CreateNewPrivateFile(path_);
    if (GetParam().planted == Planted::Nothing) {
        ASSERT_GE(fd, 0) << std::strerror(errno);
        EXPECT_EQ(StatOf(path_).st_mode & 07777, 0600u);
        EXPECT_TRUE(IsOwnPrivateFile(fd));
        ::close(static_cast<int>(fd));
    } else {
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(errno, EEXIST);
    }
    ExpectUntouched();
}

TEST_P(PrivateFileTest, AWrittenOneIsWholeAndPrivateOrNotWritten) {
    const bool written = WriteNewPrivateFile(path_, "kept bytes");
    EXPECT_EQ(written, GetParam().planted == Planted::Nothing);
    if (written) {
        EXPECT_EQ(ReadBytes(path_), "kept bytes");
        EXPECT_EQ(StatOf(path_).st_mode & 07777, 0600u);
    }
    ExpectUntouched();
}

TEST_P(PrivateFileTest, ALockIsTakenOnlyOnItsOwnFile) {
    const std::optional<FileError> error = test_support::ErrorOf([&] {
        const LockedFile lock = LockedFile::Acquire(path_, std::chrono::milliseconds(0), "data");
        EXPECT_TRUE(lock.IsOwn());
    });
    switch (GetParam().planted) {
        case Planted::Nothing:
            EXPECT_FALSE(error);
            EXPECT_EQ(StatOf(path_).st_mode & 07777, 0600u);
            break;
        case Planted::File:  // open to everyone, under the open mask
            ASSERT_TRUE(error) << "locked on a file that others may write";
            EXPECT_EQ(error->path(), path_);
            EXPECT_EQ(error->reason(), kNotOwnFile);
            break;
        case Planted::LinkToFile:
        case Planted::DanglingLink:
            ASSERT_TRUE(error) << "locked through a link";
            EXPECT_EQ(error->path(), path_) << "the error names the lock";
            EXPECT_EQ(error->reason(), kNotARegularFile);
            break;
    }
    ExpectUntouched();
}

INSTANTIATE_TEST_SUITE_P(Names, PrivateFileTest,
                         ::testing::Values(PlantedCase{"Free", Planted::Nothing},
                                           PlantedCase{"TakenByAFile", Planted::File},
                                           PlantedCase{"ALinkToAFile", Planted::LinkToFile},
                                           PlantedCase{"ADanglingLink", Planted::DanglingLink}),
                         test_support::RowName());

// What may be trusted of a file found beside the data.
struct TrustCase : test_support::NamedCase<TrustCase> {
    mode_t mode;
    bool anotherUsers;  // owned by kOwner
    bool folder;
    bool trusted;
};

class TrustedFileTest : public ::testing::TestWithParam<TrustCase> {};

TEST_P(TrustedFileTest, IsThisUsersOwnThatNoOneElseMayWrite) {
    const TrustCase& row = GetParam();
    if (row.anotherUsers && ::geteuid() != 0)
        GTEST_SKIP() << "only a privileged user can make another user's file";
    TempDir dir;
    const std::string path = dir.File("found");
    if (row.folder) {
        ASSERT_EQ(::mkdir(path.c_str(), row.mode), 0);
    } else {
        WriteBytes(path, "bytes");
    }
    ASSERT_EQ(::chmod(path.c_str(), row.mode), 0);
    if (row.anotherUsers) {
        ASSERT_EQ(::chown(path.c_str(), kOwner, kOwner), 0);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(IsOwnPrivateFile(fd), row.trusted);
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Files, TrustedFileTest,
                         ::testing::Values(TrustCase{"OwnPrivate", 0600, false, false, true},
                                           TrustCase{"OwnReadableByAll", 0644, false, false, true},
                                           TrustCase{"OwnGroupWritable", 0660, false, false, false},
                                           TrustCase{"OwnWritableByAll", 0666, false, false, false},
                                           TrustCase{"AnotherUsersPrivate", 0600, true, false,
                                                     false},
                                           TrustCase{"OwnFolder", 0700, false, true, false}),
                         test_support::RowName());

// ---- The save lock ----

// How many of this process's descriptors have `path` open.
int DescriptorsOpenOn(const std::string& path) {
    int count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(entry.path(), ec) == path)
            ++count;
    }
    return count;
}

// A program waiting for the lock while its holder ends the save and removes the lock's name
// holds an unnamed file: it takes the lock anew on the name, and a third program then waits
// for it.
TEST(SaveLockTest, AWaiterWhoseLockLostItsNameTakesItAnew) {
    TempDir dir;
    const std::string path = dir.File(".tolvek.txt.lock");
    std::optional<ScopedLock> holder(std::in_place, path, std::chrono::milliseconds(0), "data");
    std::optional<LockedFile> waiter;
    std::optional<FileError> waiterError;
    std::thread waiting([&] {
        waiterError = test_support::ErrorOf(
            [&] { waiter.emplace(LockedFile::Acquire(path, std::chrono::seconds(120), "data")); });
    });
    while (DescriptorsOpenOn(path) < 2) {
        std::this_thread::yield();  // until the waiter has the lock file open
    }
    holder.reset();  // the name goes, then the lock
    waiting.join();
    ASSERT_FALSE(waiterError) << waiterError->Report();
    ASSERT_TRUE(waiter);
    const std::optional<FileError> third = test_support::ErrorOf(
        [&] { LockedFile::Acquire(path, std::chrono::milliseconds(50), "data"); });
    ASSERT_TRUE(third) << "a third program took the lock that the waiter holds";
    EXPECT_EQ(third->reason(), kLockedByAnotherProgram);
}

// ---- A write into another user's file that was killed ----

struct LeftoverCase : test_support::NamedCase<LeftoverCase> {
    mode_t mode;
    bool heldBySave;  // a running save holds the copy
    bool link;        // the copy's name is a link to a file of the old bytes
    bool restored;
};

class InterruptedWriteTest : public ::testing::TestWithParam<LeftoverCase> {};

TEST_P(InterruptedWriteTest, ALeftoverCopyIsPutBackOnlyWhenItIsTrusted) {
    const LeftoverCase& row = GetParam();
    TempDir dir;
    const std::string path = dir.File("tolvek.txt");
    const std::string copy = dir.File(".tolvek.txt.00000000000000ab.bak");
    WriteBytes(path, "P1\r\nP3\r\nP4\r\nP4\r\n");  // new bytes over longer old ones, uncut
    if (row.link) {
        WriteBytes(dir.File("old"), "P1\r\nP2\r\nP3\r\nP4\r\n");
        ASSERT_EQ(::chmod(dir.File("old").c_str(), row.mode), 0);
        ASSERT_EQ(::symlink(dir.File("old").c_str(), copy.c_str()), 0);
    } else {
        WriteBytes(copy, "P1\r\nP2\r\nP3\r\nP4\r\n");
        ASSERT_EQ(::chmod(copy.c_str(), row.mode), 0);
    }
    const int held = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    if (row.heldBySave) {
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
    }

    const std::optional<std::string> restored = RestoreInterruptedWrite(path);
    ::close(held);

    if (row.restored) {
        EXPECT_EQ(restored, copy);
        EXPECT_EQ(ReadBytes(path), "P1\r\nP2\r\nP3\r\nP4\r\n");
        EXPECT_FALSE(fs::exists(fs::symlink_status(copy))) << "the copy is done with";
    } else {
        EXPECT_FALSE(restored);
        EXPECT_EQ(ReadBytes(path), "P1\r\nP3\r\nP4\r\nP4\r\n");
        EXPECT_TRUE(fs::exists(fs::symlink_status(copy))) << "left as it is";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Copies, InterruptedWriteTest,
    ::testing::Values(LeftoverCase{"OwnPrivateCopy", 0600, false, false, true},
                      LeftoverCase{"CopyOthersMayWrite", 0666, false, false, false},
                      LeftoverCase{"CopyOfARunningSave", 0600, true, false, false},
                      LeftoverCase{"ALinkInTheCopysPlace", 0600, false, true, false}),
    test_support::RowName());

// A running write into another user's file holds its copy locked, so that a start-up never
// takes it for the leftover of a killed one; the copy is whole under its name.
TEST(InterruptedWriteTest, ARunningWriteHoldsItsWholeCopyLocked) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged user can make another user's file";
    TempDir dir;
    ASSERT_EQ(::chown(dir.Path().c_str(), kUser, kUser), 0);
    const std::string path = dir.File("roster.txt");
    WriteBytes(path, "old\r\n");
    ASSERT_EQ(::chown(path.c_str(), kOwner, kOwner), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const ChildSave outcome = SaveAsTheUser([&] {
        std::string notes;
        const test_support::ScopedFlushWrapper flushes(
            [&](const std::string& file, const std::function<bool()>& flush) {
                if (NameTheSameFile(file, path)) {
                    for (const std::string& name : NamesIn(dir.Path())) {
                        if (!name.ends_with(".bak"))
                            continue;
                        const int fd = ::open(dir.File(name).c_str(), O_RDONLY | O_CLOEXEC);
                        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
                        notes += ReadBytes(dir.File(name)) == "old\r\n" ? "whole" : "part";
                        notes += locked ? " locked " : " unlocked ";
                        ::close(fd);
                    }
                }
                return flush();
            });
        ReplaceFileBytes(path, "new\r\n");
        return notes;
    });
    ASSERT_FALSE(outcome.error) << outcome.error->Report();
    EXPECT_EQ(outcome.notes, "whole locked ");
    EXPECT_EQ(ReadBytes(path), "new\r\n");
    EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"roster.txt"});
}

}  // namespace
}  // namespace tolvek
