// Faults that live in the process, tried on whole processes: the program itself, or the session
// driver (the program's own start and end with a test script, see driver/session_driver.cpp),
// started from a temporary folder so that its data files are there. Signals, a second instance,
// a file-size limit, special files and odd executable names.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "calc/report.h"
#include "common/file_error.h"
#include "form_fixture.h"
#include "store/roster.h"
#include "store/roster_journal.h"
#include "support/cases.h"

namespace tolvek::testing {
namespace {

constexpr int kPatienceMs = 120000;  // an upper bound for a loaded machine, never a measure

std::string BuiltInRosterText() {
    return BuiltInRoster().Text();
}

std::string ReadBytes(const std::string& path) {
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::ReadOnly)) {
        return "<missing>";
    }
    return file.readAll().toStdString();
}

// Byte-exact file access for paths that are not UTF-8.
std::string ReadPosix(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "<missing>";
    }
    std::string bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

bool CopyPosix(const std::string& from, int folder, const std::string& name) {
    const std::string bytes = ReadPosix(from);
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    return ::close(fd) == 0 && written;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// One process of the program or of the driver.
class Process {
public:
    // `fileSizeLimit`, when not 0, is the limit the process starts under (as prlimit --fsize
    // would set it), with the file-size signal's default action, which ends a process.
    // `offscreen` false starts it with no display and no platform at all.
    void Start(const QString& program, const QStringList& arguments, const QString& folder,
               rlim_t fileSizeLimit = 0, bool offscreen = true) {
        process_.setProgram(program);
        process_.setArguments(arguments);
        process_.setWorkingDirectory(folder);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        if (!offscreen) {
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
                environment.remove(name);
            }
        }
        process_.setProcessEnvironment(environment);
        process_.setChildProcessModifier([fileSizeLimit] {
            ::signal(SIGXFSZ, SIG_DFL);
            if (fileSizeLimit != 0) {
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
        });
        process_.start();
        ASSERT_TRUE(process_.waitForStarted(kPatienceMs)) << program.toStdString();
    }

    // Waits until the standard output holds `line`.
    bool WaitForLine(const QString& line) {
        QElapsedTimer clock;
        clock.start();
        while (!Output().split('\n').contains(line)) {
            if (clock.elapsed() > kPatienceMs || process_.state() == QProcess::NotRunning) {
                return false;
            }
            process_.waitForReadyRead(100);
        }
        return true;
    }

    // Waits until the program catches `signal`: from then on it acts on it.
    bool WaitUntilCatching(int signal) {
        const QString status = QStringLiteral("/proc/%1/status").arg(process_.processId());
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kPatienceMs && process_.state() == QProcess::Running) {
            QFile file(status);
            if (file.open(QIODevice::ReadOnly)) {
                for (const QByteArray& line : file.readAll().split('\n')) {
                    if (line.startsWith("SigCgt:") &&
                        (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1) {
                        return true;
                    }
                }
            }
            QThread::msleep(10);
        }
        return false;
    }

    void Signal(int signal) { ::kill(static_cast<pid_t>(process_.processId()), signal); }
    // Lets the process run for `ms` and tells whether it is still running then: a wait for
    // something that must not happen, never a measure of speed.
    bool StillRunningAfter(int ms) { return !process_.waitForFinished(ms); }
    // Ends the process as a crash would, without any of its own handling.
    void Crash() {
        Signal(SIGKILL);
        process_.waitForFinished(kPatienceMs);
    }
    void Send(const QByteArray& line) { process_.write(line + "\n"); }
    // Waits for the process to end however it ends: true when a signal ended it.
    bool EndsBySignal() {
        process_.waitForFinished(kPatienceMs);
        output_ += process_.readAllStandardOutput();
        return process_.exitStatus() == QProcess::CrashExit ||
               (process_.exitStatus() == QProcess::NormalExit && process_.exitCode() > 128);
    }

    // True when the process ended by itself, not by a signal.
    bool EndsNormally() {
        if (!process_.waitForFinished(kPatienceMs)) {
            process_.kill();
            process_.waitForFinished();
            return false;
        }
        output_ += process_.readAllStandardOutput();
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }

    QString Output() {
        output_ += process_.readAllStandardOutput();
        return QString::fromUtf8(output_);
    }
    QString Errors() { return QString::fromUtf8(process_.readAllStandardError()); }
    // The texts of the message boxes the driver saw, in order.
    QStringList Dialogs() {
        QStringList dialogs;
        for (const QString& line : Output().split('\n')) {
            if (line.startsWith("dialog: ")) {
                dialogs << QString(line.mid(8)).replace("\\n", "\n");
            }
        }
        return dialogs;
    }

    ~Process() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

private:
    QProcess process_;
    QByteArray output_;
};

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    std::string PathOf(const QString& name) const { return dir_.filePath(name).toStdString(); }
    void Write(const QString& name, const std::string& bytes) const {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    std::string Read(const QString& name) const { return ReadBytes(PathOf(name)); }

    // A copy of the program or the driver in the temporary folder, under `name`.
    QString Install(const char* original, const QString& name = QStringLiteral("tolvek")) {
        const QString copy = dir_.filePath(name);
        EXPECT_TRUE(QFile::copy(QString::fromUtf8(original), copy));
        QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
        return copy;
    }

    QTemporaryDir dir_;
};

// --- Signals and the session's end ------------------------------------------------------------

struct SignalCase : test_support::NamedCase<SignalCase> {
    int signal;
};

class EndSignalTest : public ProcessTest, public ::testing::WithParamInterface<SignalCase> {};

// The program itself, as a desktop or a terminal ends it: every file is written as at a close.
TEST_P(EndSignalTest, TheProgramSavesItsFilesAndEnds) {
    const std::string roster = "Old=2 11 12 13 14\r\n";
    Write("tolvek.txt", roster);
    Process tolvek;
    tolvek.Start(Install(TOLVEK_PROGRAM), {}, dir_.path());
    ASSERT_TRUE(tolvek.WaitUntilCatching(GetParam().signal)) << "the signal is never caught";
    tolvek.Signal(GetParam().signal);
    EXPECT_TRUE(tolvek.EndsNormally());
    EXPECT_EQ(Read("tolvek.txt"), roster);
    EXPECT_EQ(Read("tolvekf.txt"), BuiltInTemplateText());
    EXPECT_NE(Read("tolvek.ini").find("[Main]\r\nLeft="), std::string::npos) << Read("tolvek.ini");
    EXPECT_FALSE(tolvek.Errors().contains("Tolvek:")) << "nothing failed";
}

INSTANTIATE_TEST_SUITE_P(EachSignal, EndSignalTest,
                         ::testing::Values(SignalCase{"Terminate", SIGTERM},
                                           SignalCase{"HangUp", SIGHUP},
                                           SignalCase{"Interrupt", SIGINT}),
                         test_support::RowName());

// Qt's own options are not the program's, and still reach Qt: -platform offscreen opens the
// window where there is no display.
TEST_F(ProcessTest, QtsPlatformOptionReachesQt) {
    Process tolvek;
    tolvek.Start(Install(TOLVEK_PROGRAM), {"-platform", "offscreen"}, dir_.path(), 0, false);
    ASSERT_TRUE(tolvek.WaitUntilCatching(SIGTERM)) << tolvek.Errors().toStdString();
    tolvek.Signal(SIGTERM);
    EXPECT_TRUE(tolvek.EndsNormally()) << tolvek.Errors().toStdString();
    EXPECT_EQ(Read("tolvekf.txt"), BuiltInTemplateText()) << "the window was open and saved";
}

TEST_F(ProcessTest, PlayersStoredBeforeTheTerminateSignalAreSaved) {
    Write("tolvek.txt", "Old=2 11 12 13 14\r\n");
    Process driver;
    driver.Start(Install(TOLVEK_SESSION_DRIVER), {"store:New:7", "store:Next:8"}, dir_.path());
    ASSERT_TRUE(driver.WaitForLine("ready")) << driver.Output().toStdString();
    driver.Signal(SIGTERM);
    EXPECT_TRUE(driver.EndsNormally());
    EXPECT_EQ(Read("tolvek.txt"), "Old=2 11 12 13 14\r\nNew=1 7 0 0 0\r\nNext=1 8 0 0 0\r\n");
}

// The platform ends the event loop while the window is open, as the session manager does when
// the desktop session ends.
TEST_F(ProcessTest, PlayersStoredBeforeTheSessionEndsAreSaved) {
    Process driver;
    driver.Start(Install(TOLVEK_SESSION_DRIVER), {"store:New:7"}, dir_.path());
    ASSERT_TRUE(driver.WaitForLine("ready")) << driver.Output().toStdString();
    driver.Send("quit");
    EXPECT_TRUE(driver.EndsNormally());
    EXPECT_EQ(Read("tolvek.txt"), BuiltInRosterText() + "New=1 7 0 0 0\r\n");
    EXPECT_TRUE(driver.Dialogs().isEmpty());
}

// A 200 KB roster that the file-size limit does not let be written.
std::string LargeRoster();

// The same when a file cannot be written: nobody is asked, the failure goes to the standard
// error stream and the old file stays whole.
TEST_F(ProcessTest, TheSessionsEndAsksNothingWhenASaveFails) {
    const std::string roster = LargeRoster();
    Write("tolvek.txt", roster);
    Process driver;
    driver.Start(Install(TOLVEK_SESSION_DRIVER), {"store:New:7"}, dir_.path(), 65536);
    ASSERT_TRUE(driver.WaitForLine("ready"));
    driver.Send("quit");
    EXPECT_TRUE(driver.EndsNormally());
    EXPECT_EQ(driver.Dialogs(), QStringList()) << "nobody is there to answer";
    EXPECT_TRUE(driver.Errors().contains(QStringLiteral("ストリームへの書き込みエラー.")));
    EXPECT_EQ(Read("tolvek.txt"), roster);
    EXPECT_EQ(Read("tolvekf.txt"), BuiltInTemplateText());
}

std::string RosterOfAbout(std::size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) {
        text += "Player" + std::to_string(i) + "=1 10 20 30 40\r\n";
    }
    return text;
}

std::string LargeRoster() {
    return RosterOfAbout(200 * 1024);
}

// The terminate signal while the question after a failed save is open: the close goes on
// without asking, the failure goes to the standard error stream, the old file stays whole.
TEST_F(ProcessTest, TerminateSignalWhileTheCloseAsksEndsWithoutAsking) {
    const std::string roster = LargeRoster();
    Write("tolvek.txt", roster);
    Process driver;
    driver.Start(Install(TOLVEK_SESSION_DRIVER), {"store:New:7", "answer:OK", "answer:-"},
                 dir_.path(), 65536);
    ASSERT_TRUE(driver.WaitForLine("ready"));
    driver.Send("close");
    ASSERT_TRUE(driver.WaitForLine("waiting"));
    driver.Signal(SIGTERM);
    EXPECT_TRUE(driver.EndsNormally());
    EXPECT_EQ(Read("tolvek.txt"), roster);
    EXPECT_EQ(Read("tolvekf.txt"), BuiltInTemplateText()) << "the other files are written";
    EXPECT_TRUE(Exists(PathOf("tolvek.ini")));
    EXPECT_EQ(driver.Dialogs().size(), 2) << "the report and the question, nothing after";
}

// --- A file-size limit ------------------------------------------------------------------------

QString WriteFailureReport(const std::string& path) {
    return QStringLiteral("ストリームへの書き込みエラー.\n%1: %2")
        .arg(QString::fromStdString(path), QString::fromUtf8(std::strerror(EFBIG)));
}

TEST_F(ProcessTest, FileSizeLimitFailsTheSaveAndTheUserIsAsked) {
    const std::string roster = LargeRoster();
    Write("tolvek.txt", roster);
    Process driver;
    driver.Start(Install(TOLVEK_SESSION_DRIVER),
                 {"store:New:7", "answer:OK", QStringLiteral("answer:保存せずに終了")}, dir_.path(),
                 65536);
    ASSERT_TRUE(driver.WaitForLine("ready"));
    driver.Send("close");
    EXPECT_TRUE(driver.EndsNormally()) << "the limit does not kill the program";
    const QStringList dialogs = driver.Dialogs();
    ASSERT_EQ(dialogs.size(), 2) << driver.Output().toStdString();
    EXPECT_EQ(dialogs[0], WriteFailureReport(PathOf("tolvek.txt")));
    EXPECT_TRUE(dialogs[1].contains(QStringLiteral("保存できなかったファイルがあります")));
    EXPECT_EQ(Read("tolvek.txt"), roster);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Hidden | QDir::Files).filter(".tmp"),
              QStringList());
}

TEST_F(ProcessTest, FileSizeLimitAtTheEndOfTheSessionIsReportedOnTheErrorStream) {
    const std::string roster = LargeRoster();
    Write("tolvek.txt", roster);
    Process tolvek;
    tolvek.Start(Install(TOLVEK_PROGRAM), {}, dir_.path(), 65536);
    ASSERT_TRUE(tolvek.WaitUntilCatching(SIGTERM));
    tolvek.Signal(SIGTERM);
    EXPECT_TRUE(tolvek.EndsNormally());
    EXPECT_TRUE(
        tolvek.Errors().contains("Tolvek: " + WriteFailureReport(PathOf("tolvek.txt")) + "\n"))
        << tolvek.Errors().toStdString();
    EXPECT_EQ(Read("tolvek.txt"), roster);
    EXPECT_EQ(Read("tolvekf.txt"), BuiltInTemplateText());
}

// --- Two instances ----------------------------------------------------------------------------

TEST_F(ProcessTest, TwoInstancesKeepEachOthersPlayers) {
    const QString program = Install(TOLVEK_SESSION_DRIVER);
    Process first, second;
    first.Start(program, {"store:A:1"}, dir_.path());
    ASSERT_TRUE(first.WaitForLine("ready"));
    second.Start(program, {"store:B:2", "store:A:9"}, dir_.path());
    ASSERT_TRUE(second.WaitForLine("ready"));

    first.Send("close");
    EXPECT_TRUE(first.EndsNormally());
    EXPECT_EQ(Read("tolvek.txt"), BuiltInRosterText() + "A=1 1 0 0 0\r\n");
    second.Send("close");
    EXPECT_TRUE(second.EndsNormally());
    // The file's lines first; of the second session's players, A was already there.
    EXPECT_EQ(Read("tolvek.txt"), BuiltInRosterText() + "A=1 1 0 0 0\r\nB=1 2 0 0 0\r\n");
    EXPECT_TRUE(first.Dialogs().isEmpty());
    EXPECT_TRUE(second.Dialogs().isEmpty());
}

// Two instances of the driver: `a` stores PA, `b` stores PB, and both act on the terminate signal.
void StartStoringPaAndPb(const QString& program, Process& a, Process& b, const QString& folder) {
    a.Start(program, {"store:PA:1"}, folder);
    b.Start(program, {"store:PB:2"}, folder);
    ASSERT_TRUE(a.WaitForLine("ready"));
    ASSERT_TRUE(b.WaitForLine("ready"));
    ASSERT_TRUE(a.WaitUntilCatching(SIGTERM));
    ASSERT_TRUE(b.WaitUntilCatching(SIGTERM));
}

// Two instances ended at the same moment, as a logout or Ctrl+C in the terminal that started
// both ends them: each save reads, merges and replaces the roster as one step, so neither
// loses the other's player.
TEST_F(ProcessTest, TwoInstancesEndedTogetherKeepBothPlayers) {
    const QString program = Install(TOLVEK_SESSION_DRIVER);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Write("tolvek.txt", "Base=1 1 1 1 1\r\n");
        Process a, b;
        StartStoringPaAndPb(program, a, b, dir_.path());
        if (HasFatalFailure()) {
            return;
        }
        a.Signal(SIGTERM);
        b.Signal(SIGTERM);
        EXPECT_TRUE(a.EndsNormally());
        EXPECT_TRUE(b.EndsNormally());
        const std::string roster = Read("tolvek.txt");
        ASSERT_TRUE(roster == "Base=1 1 1 1 1\r\nPA=1 1 0 0 0\r\nPB=1 2 0 0 0\r\n" ||
                    roster == "Base=1 1 1 1 1\r\nPB=1 2 0 0 0\r\nPA=1 1 0 0 0\r\n")
            << roster;
    }
}

// The same made certain: the first instance is stopped while it writes its temporary file; the
// second, ended meanwhile, waits for it instead of saving under it.
TEST_F(ProcessTest, ASaveWaitsForAnotherInstancesSaveToEnd) {
    const std::string base = RosterOfAbout(30 * 1024 * 1024);
    Write("tolvek.txt", base);
    const QString program = Install(TOLVEK_SESSION_DRIVER);
    Process a, b;
    StartStoringPaAndPb(program, a, b, dir_.path());
    if (HasFatalFailure()) {
        return;
    }
    a.Signal(SIGTERM);
    QElapsedTimer clock;
    clock.start();
    while (
        QDir(dir_.path()).entryList({".tolvek.txt.*.tmp"}, QDir::Hidden | QDir::Files).isEmpty()) {
        ASSERT_LT(clock.elapsed(), kPatienceMs) << "the first instance never started its save";
    }
    a.Signal(SIGSTOP);
    ASSERT_FALSE(
        QDir(dir_.path()).entryList({".tolvek.txt.*.tmp"}, QDir::Hidden | QDir::Files).isEmpty())
        << "stopped while it writes";
    b.Signal(SIGTERM);
    const bool waited = b.StillRunningAfter(2000);
    a.Signal(SIGCONT);
    EXPECT_TRUE(waited) << "the second instance saved while the first was saving";
    EXPECT_TRUE(a.EndsNormally());
    EXPECT_TRUE(b.EndsNormally());
    const std::string roster = Read("tolvek.txt");
    EXPECT_EQ(roster.substr(0, base.size()), base);
    EXPECT_EQ(roster.substr(base.size()), "PA=1 1 0 0 0\r\nPB=1 2 0 0 0\r\n");
}

// --- A crash ------------------------------------------------------------------------------------

QStringList JournalsIn(const QString& folder) {
    return QDir(folder).entryList({".tolvek.txt.journal-*"}, QDir::Hidden | QDir::Files);
}

TEST_F(ProcessTest, PlayersStoredBeforeACrashAreRecoveredByTheNextStart) {
    Write("tolvek.txt", "Base=1 1 1 1 1\r\n");
    const QString program = Install(TOLVEK_SESSION_DRIVER);
    Process crashed;
    crashed.Start(program, {"store:P:3", "store:Q:4"}, dir_.path());
    ASSERT_TRUE(crashed.WaitForLine("ready"));
    crashed.Crash();
    EXPECT_EQ(Read("tolvek.txt"), "Base=1 1 1 1 1\r\n");
    EXPECT_EQ(JournalsIn(dir_.path()).size(), 1);

    // A Tolvek that is running keeps its journal to itself.
    Process running;
    running.Start(program, {"answer:OK", "store:R:5"}, dir_.path());
    ASSERT_TRUE(running.WaitForLine("ready"));
    Process other;
    other.Start(program, {}, dir_.path());
    ASSERT_TRUE(other.WaitForLine("ready"));
    other.Send("close");
    EXPECT_TRUE(other.EndsNormally());
    EXPECT_TRUE(other.Dialogs().isEmpty()) << "nothing left to recover";

    running.Send("close");
    EXPECT_TRUE(running.EndsNormally());
    EXPECT_EQ(running.Dialogs(),
              QStringList{QStringLiteral("前回保存されなかった変更を 2 件復元しました。"
                                         "名簿ファイルには、閉じるときに保存します。")});
    EXPECT_EQ(Read("tolvek.txt"),
              "Base=1 1 1 1 1\r\nP=1 3 0 0 0\r\nQ=1 4 0 0 0\r\nR=1 5 0 0 0\r\n");
    EXPECT_TRUE(JournalsIn(dir_.path()).isEmpty()) << "a clean close leaves no journal";
}

// A journal left by a program that ended without its close: removes one of two identical
// lines and stores E.
std::string JournalRemovingOneD() {
    return std::string(kJournalHeader) +
           JournalEntries(RosterChanges{{RosterChange::Kind::Remove, "D=1 1 1 1 1", {}},
                                        {RosterChange::Kind::Store, "E=2 2 2 2 2", {}}});
}

constexpr const char* kTwoIdenticalLines = "D=1 1 1 1 1\r\nD=1 1 1 1 1\r\n";
const QString kOldJournal = QStringLiteral(".tolvek.txt.journal-00000000000000ab");
const QString kRecoveredTwo = QStringLiteral(
    "前回保存されなかった変更を 2 件復元しました。名簿ファイルには、閉じるときに保存します。");

// A start that takes the journal over is killed at the first call of one system call, as
// strace's fault injection does it: the next start applies the journal's changes once, and
// leaves nothing of the killed one behind.
struct KillCase : test_support::NamedCase<KillCase> {
    const char* calls;  // the system calls whose first call kills the start
};

class KilledRecoveryTest : public ProcessTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledRecoveryTest, TheNextStartAppliesTheJournalOnce) {
    Write("tolvek.txt", kTwoIdenticalLines);
    Write(kOldJournal, JournalRemovingOneD());
    const QString program = Install(TOLVEK_SESSION_DRIVER);
    const QString calls = QString::fromLatin1(GetParam().calls);
    Process killed;
    killed.Start(QStringLiteral("strace"),
                 {"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + calls, "-e",
                  "inject=" + calls + ":signal=SIGKILL:when=1", program, "answer:OK"},
                 dir_.path());
    ASSERT_FALSE(killed.WaitForLine("ready")) << "the start was not killed";
    EXPECT_EQ(Read("tolvek.txt"), kTwoIdenticalLines);

    Process next;
    next.Start(program, {"answer:OK"}, dir_.path());
    ASSERT_TRUE(next.WaitForLine("ready"));
    next.Send("close");
    EXPECT_TRUE(next.EndsNormally());
    EXPECT_EQ(next.Dialogs(), QStringList{kRecoveredTwo});
    EXPECT_EQ(Read("tolvek.txt"), "D=1 1 1 1 1\r\nE=2 2 2 2 2\r\n");
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"tolvek", "tolvek.ini", "tolvek.txt", "tolvekf.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, KilledRecoveryTest,
                         ::testing::Values(KillCase{"AtTheOldJournalsRemoval", "unlink,unlinkat"},
                                           KillCase{"AtTheNewJournalsNaming",
                                                    "rename,renameat,renameat2"}),
                         test_support::RowName());

// A small memory file system mounted on a folder of its own for one test, and unmounted again.
class SmallDisk {
public:
    SmallDisk(const QString& folder, qint64 bytes) : folder_(folder.toStdString()) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        mounted_ = ::mount("tolvek-test", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        }
    }
    bool Mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

// Writes a file that takes every byte the disk has left.
bool FillUp(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const std::string block(65536, 'x');
    ssize_t n = 0;
    while ((n = ::write(fd, block.data(), block.size())) > 0) {
    }
    while ((n = ::write(fd, block.data(), 1)) > 0) {
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

// The data folder is full when a start finds a journal left by a crash: nothing of it is
// applied (a close would write what the journal no longer promises), the old journal stays,
// and the report says what failed. The next start with room applies it once.
TEST_F(ProcessTest, ARecoveryOnAFullDiskAppliesNothingAndTheNextStartAppliesItOnce) {
    const QString disk = dir_.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkdir(disk));
    const qint64 programBytes = QFileInfo(QString::fromUtf8(TOLVEK_SESSION_DRIVER)).size();
    const SmallDisk small(disk, programBytes + (4 << 20));
    if (!small.Mounted()) {
        GTEST_SKIP() << "mounting a memory file system takes root";
    }
    const QString program = QDir(disk).filePath(QStringLiteral("tolvek"));
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(TOLVEK_SESSION_DRIVER), program));
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    const auto path = [&disk](const QString& name) {
        return QDir(disk).filePath(name).toStdString();
    };
    const auto write = [&path](const QString& name, const std::string& bytes) {
        QFile file(QString::fromStdString(path(name)));
        return file.open(QIODevice::WriteOnly) &&
               file.write(bytes.data(), static_cast<qint64>(bytes.size())) == qint64(bytes.size());
    };
    ASSERT_TRUE(write("tolvek.txt", kTwoIdenticalLines));
    ASSERT_TRUE(write(kOldJournal, JournalRemovingOneD()));
    const std::string filler = path("filler");
    ASSERT_TRUE(FillUp(filler));

    Process full;
    full.Start(program, {"answer:OK"}, disk);
    ASSERT_TRUE(full.WaitForLine("ready"));
    ASSERT_EQ(full.Dialogs().size(), 1);
    EXPECT_TRUE(full.Dialogs()[0].contains(".tolvek.txt.journal-"))
        << full.Dialogs()[0].toStdString();
    EXPECT_TRUE(full.Dialogs()[0].contains(QString::fromStdString(SystemReason(ENOSPC))))
        << full.Dialogs()[0].toStdString();
    // Room again before the close: what it writes is what the window held.
    ASSERT_EQ(::unlink(filler.c_str()), 0);
    full.Send("close");
    EXPECT_TRUE(full.EndsNormally());
    EXPECT_EQ(ReadBytes(path("tolvek.txt")), kTwoIdenticalLines) << "the journal was not applied";
    EXPECT_EQ(ReadBytes(path(kOldJournal)), JournalRemovingOneD());

    Process next;
    next.Start(program, {"answer:OK"}, disk);
    ASSERT_TRUE(next.WaitForLine("ready"));
    next.Send("close");
    EXPECT_TRUE(next.EndsNormally());
    EXPECT_EQ(next.Dialogs(), QStringList{kRecoveredTwo});
    EXPECT_EQ(ReadBytes(path("tolvek.txt")), "D=1 1 1 1 1\r\nE=2 2 2 2 2\r\n");
    EXPECT_TRUE(JournalsIn(disk).isEmpty());
}

// --- Special files ----------------------------------------------------------------------------

enum class Special { Fifo, LinkToFifo, DanglingLink };

struct SpecialCase : test_support::NamedCase<SpecialCase> {
    const char* file;
    Special kind;
    const char* sentence;  // %1 is the path
};

class SpecialFileTest : public ProcessTest, public ::testing::WithParamInterface<SpecialCase> {};

TEST_P(SpecialFileTest, IsReportedAndLeftAsItIs) {
    const SpecialCase& row = GetParam();
    const std::string path = PathOf(row.file);
    const std::string fifo = PathOf("fifo");
    switch (row.kind) {
        case Special::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
            break;
        case Special::LinkToFifo:
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
            ASSERT_EQ(::symlink(fifo.c_str(), path.c_str()), 0);
            break;
        case Special::DanglingLink:
            ASSERT_EQ(::symlink(PathOf("gone").c_str(), path.c_str()), 0);
            break;
    }
    Process driver;
    driver.Start(Install(TOLVEK_SESSION_DRIVER),
                 {"store:New:7", "answer:OK", QStringLiteral("answer:保存せずに終了")},
                 dir_.path());
    ASSERT_TRUE(driver.WaitForLine("ready")) << "a FIFO is never opened so that it waits";
    driver.Send("close");
    EXPECT_TRUE(driver.EndsNormally());

    const QStringList dialogs = driver.Dialogs();
    ASSERT_EQ(dialogs.size(), 2) << driver.Output().toStdString();
    const QString shown = QString::fromStdString(path);
    EXPECT_TRUE(
        dialogs[0].startsWith(QString::fromUtf8(row.sentence).arg(shown) + ".\n" + shown + ": "))
        << dialogs[0].toStdString();
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    if (row.kind == Special::Fifo) {
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
    } else {
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
        char target[4096] = {};
        ASSERT_GT(::readlink(path.c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(std::string(target), row.kind == Special::LinkToFifo ? fifo : PathOf("gone"));
        EXPECT_FALSE(Exists(PathOf("gone"))) << "nothing is created at the missing target";
    }
    if (row.kind == Special::LinkToFifo) {
        ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, SpecialFileTest,
    ::testing::Values(
        SpecialCase{"RosterFifo", "tolvek.txt", Special::Fifo, "ファイル %1 を作成できません"},
        SpecialCase{"RosterLinkToFifo", "tolvek.txt", Special::LinkToFifo,
                    "ファイル %1 を作成できません"},
        SpecialCase{"RosterDanglingLink", "tolvek.txt", Special::DanglingLink,
                    "ファイル %1 を作成できません"},
        SpecialCase{"TemplateFifo", "tolvekf.txt", Special::Fifo, "ファイル %1 を作成できません"},
        SpecialCase{"SettingsLinkToFifo", "tolvek.ini", Special::LinkToFifo, "%1 に書き込めません"},
        SpecialCase{"SettingsDanglingLink", "tolvek.ini", Special::DanglingLink,
                    "%1 に書き込めません"}),
    test_support::RowName());

// --- The executable's own name and path -------------------------------------------------------

struct OwnNameCase : test_support::NamedCase<OwnNameCase> {
    const char* executable;
    const char* itself;  // the data file that would be the executable
    const char* others[2];
};

class OwnNameTest : public ProcessTest, public ::testing::WithParamInterface<OwnNameCase> {};

TEST_P(OwnNameTest, TheExecutableIsReportedAndNeverWritten) {
    const OwnNameCase& row = GetParam();
    const QString program = Install(TOLVEK_SESSION_DRIVER, row.executable);
    const std::string original = ReadBytes(TOLVEK_SESSION_DRIVER);
    Process driver;
    driver.Start(program, {"answer:OK", "store:New:7"}, dir_.path());
    ASSERT_TRUE(driver.WaitForLine("ready"));
    driver.Send("close");
    EXPECT_TRUE(driver.EndsNormally());
    EXPECT_TRUE(Read(row.executable) == original) << "the executable was written";
    const QString path = QString::fromStdString(PathOf(row.itself));
    EXPECT_EQ(driver.Dialogs(),
              QStringList{QStringLiteral(
                              "ファイル %1 は開けません.\n%1: このプログラム自身の実行ファイルです")
                              .arg(path)});
    for (const char* other : row.others) {
        EXPECT_TRUE(Exists(PathOf(other))) << other;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachDataFile, OwnNameTest,
    ::testing::Values(OwnNameCase{"Roster", "play.txt", "play.txt", {"play.ini", "playf.txt"}},
                      OwnNameCase{"Settings", "x.ini", "x.ini", {"x.txt", "xf.txt"}}),
    test_support::RowName());

// The program itself under such a name, ended by the terminate signal while its start-up report
// is still open: the report is closed, the other files are written, the executable is not.
TEST_F(ProcessTest, TerminateSignalWhileTheStartUpReportIsOpen) {
    const QString program = Install(TOLVEK_PROGRAM, QStringLiteral("play.txt"));
    const std::string original = ReadBytes(TOLVEK_PROGRAM);
    Process tolvek;
    tolvek.Start(program, {}, dir_.path());
    ASSERT_TRUE(tolvek.WaitUntilCatching(SIGTERM));
    tolvek.Signal(SIGTERM);
    EXPECT_TRUE(tolvek.EndsNormally());
    EXPECT_TRUE(Read("play.txt") == original) << "the executable was written";
    EXPECT_EQ(Read("playf.txt"), BuiltInTemplateText());
    EXPECT_TRUE(Exists(PathOf("play.ini")));
}

// Starts a program through an open descriptor of its file, so that its path can be one that
// QProcess cannot spell (bytes that are not UTF-8) or that is too long to name at all.
QString ThroughDescriptor(int fd) {
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

TEST_F(ProcessTest, AnExecutablePathThatIsNotUtf8KeepsItsFilesBesideIt) {
    const std::string folder = PathOf("d\xff\xfe");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folderFd, 0);
    ASSERT_TRUE(CopyPosix(TOLVEK_SESSION_DRIVER, folderFd, "t\xe9"));
    ::close(folderFd);
    const int exe = ::open((folder + "/t\xe9").c_str(), O_RDONLY);  // inherited by the child
    ASSERT_GE(exe, 0);
    Process driver;
    driver.Start(ThroughDescriptor(exe), {"store:New:7"}, dir_.path());
    ::close(exe);
    ASSERT_TRUE(driver.WaitForLine("ready"));
    driver.Send("close");
    EXPECT_TRUE(driver.EndsNormally());
    EXPECT_EQ(ReadPosix(folder + "/t\xe9.txt"), BuiltInRosterText() + "New=1 7 0 0 0\r\n");
    EXPECT_TRUE(Exists(folder + "/t\xe9.ini"));
    EXPECT_TRUE(Exists(folder + "/t\xe9"
                                "f.txt"));
    EXPECT_EQ(
        QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
        1)
        << "nothing is written anywhere else";
    for (const char* name : {"t\xe9", "t\xe9.txt", "t\xe9.ini",
                             "t\xe9"
                             "f.txt"}) {
        ::unlink((folder + "/" + name).c_str());
    }
    ::rmdir(folder.c_str());
}

// Removes a folder tree whose paths may be too long to name from the top: `depth` folders
// named `name`, one in the other.
void RemoveTree(int parent, const std::string& name, int depth) {
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        for (const char* entry : {"tolvek", "tolvek.txt", "tolvek.ini", "tolvekf.txt"}) {
            ::unlinkat(fd, entry, 0);
        }
        if (depth > 1) {
            RemoveTree(fd, name, depth - 1);
        }
        ::close(fd);
    }
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

TEST_F(ProcessTest, AnExecutablePathTooLongToReadIsReportedAndNothingIsWritten) {
    // 24 folders of 200 bytes: the path is longer than any path the system reads back.
    const std::string segment(200, 'd');
    constexpr int kDepth = 24;
    const int top = ::open(dir_.path().toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);
    int deep = ::dup(top);
    for (int i = 0; i < kDepth; ++i) {
        ASSERT_EQ(::mkdirat(deep, segment.c_str(), 0755), 0);
        const int next = ::openat(deep, segment.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(deep);
        deep = next;
        ASSERT_GE(deep, 0);
    }
    ASSERT_TRUE(CopyPosix(TOLVEK_SESSION_DRIVER, deep, "tolvek"));
    const int exe = ::openat(deep, "tolvek", O_RDONLY);
    ASSERT_GE(exe, 0);

    Process driver;
    driver.Start(ThroughDescriptor(exe), {"answer:OK", "store:New:7"}, dir_.path());
    ::close(exe);
    ASSERT_TRUE(driver.WaitForLine("ready"));
    driver.Send("close");
    EXPECT_TRUE(driver.EndsNormally());
    const QStringList dialogs = driver.Dialogs();
    ASSERT_EQ(dialogs.size(), 1) << driver.Output().toStdString();
    EXPECT_TRUE(dialogs[0].startsWith(QStringLiteral(
        "実行ファイルの場所が分からないため、データファイルを読み込みも保存もしません.\n")))
        << dialogs[0].toStdString();
    struct stat info {};
    for (const char* name : {"tolvek.txt", "tolvek.ini", "tolvekf.txt"}) {
        EXPECT_NE(::fstatat(deep, name, &info, 0), 0) << name << " written beside the program";
    }
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QString::fromStdString(segment)})
        << "nothing is written into the current folder";
    ::close(deep);
    RemoveTree(top, segment, kDepth);
    ::close(top);
}

// --- A save lock that cannot be had -----------------------------------------------------------

enum class LockInTheWay { Folder, DanglingLink };

struct LockCase : test_support::NamedCase<LockCase> {
    LockInTheWay kind;
    int reason;  // the system's error number; 0: not a regular file
};

class UnusableLockProcessTest : public ProcessTest,
                                public ::testing::WithParamInterface<LockCase> {};

// The save fails with the lock's own reason and the usual question follows; a crash then loses
// nothing, since the journal keeps the player.
TEST_P(UnusableLockProcessTest, FailsTheSaveAndTheJournalKeepsThePlayers) {
    const std::string lock = PathOf(".tolvek.txt.lock");
    if (GetParam().kind == LockInTheWay::Folder) {
        ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0);
    } else {
        ASSERT_EQ(::symlink(PathOf("gone").c_str(), lock.c_str()), 0);
    }
    Write("tolvek.txt", "Base=1 1 1 1 1\r\n");
    const QString program = Install(TOLVEK_SESSION_DRIVER);
    Process driver;
    driver.Start(program, {"store:New:7", "answer:OK", "answer:-"}, dir_.path());
    ASSERT_TRUE(driver.WaitForLine("ready"));
    driver.Send("close");
    ASSERT_TRUE(driver.WaitForLine("waiting")) << driver.Output().toStdString();
    const QStringList dialogs = driver.Dialogs();
    ASSERT_EQ(dialogs.size(), 2) << driver.Output().toStdString();
    const QString reason = GetParam().reason != 0
                               ? QString::fromUtf8(std::strerror(GetParam().reason))
                               : QString::fromUtf8(kNotARegularFile);
    EXPECT_TRUE(dialogs[0].endsWith(QString::fromStdString(lock) + ": " + reason))
        << dialogs[0].toStdString();
    EXPECT_TRUE(dialogs[1].contains(QStringLiteral("保存できなかったファイルがあります")));
    driver.Crash();
    EXPECT_EQ(Read("tolvek.txt"), "Base=1 1 1 1 1\r\n");
    EXPECT_FALSE(Exists(PathOf("gone")));

    Process next;
    next.Start(program, {"answer:OK"}, dir_.path());
    ASSERT_TRUE(next.WaitForLine("ready"));
    EXPECT_TRUE(next.Dialogs().value(0).contains(QStringLiteral("1 件復元しました")))
        << next.Output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Locks, UnusableLockProcessTest,
                         ::testing::Values(LockCase{"AFolder", LockInTheWay::Folder, EISDIR},
                                           LockCase{"ADanglingLink", LockInTheWay::DanglingLink,
                                                    0}),
                         test_support::RowName());

// A stopped program holds the lock: the close waits for it once, for all three files, reports
// it once, and asks.
TEST_F(ProcessTest, AHeldLockIsWaitedForOnceAndReportedOnce) {
    const int held = ::open(PathOf(".tolvek.txt.lock").c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    Process driver;
    driver.Start(Install(TOLVEK_SESSION_DRIVER), {"store:New:7", "answer:OK", "answer:-"},
                 dir_.path());
    ASSERT_TRUE(driver.WaitForLine("ready"));
    driver.Send("close");
    ASSERT_TRUE(driver.WaitForLine("waiting")) << driver.Output().toStdString();
    const QStringList dialogs = driver.Dialogs();
    ASSERT_EQ(dialogs.size(), 2) << driver.Output().toStdString();
    EXPECT_TRUE(dialogs[0].endsWith(QString::fromUtf8(kLockedByAnotherProgram)));
    EXPECT_TRUE(dialogs[1].contains(QStringLiteral("保存できなかったファイルがあります")));
    ::close(held);
}

// --- Files another user put beside the roster ---------------------------------------------------

// Runs programs as user nobody in a folder that every user may write to and only the owner of
// a file may remove it from (sticky, 1777), as a shared folder is.
class SharedFolderTest : public ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        if (::geteuid() != 0) {
            GTEST_SKIP() << "only a privileged user can act as two users";
        }
        if (!Found("setpriv") || !Found("strace")) {
            GTEST_SKIP() << "setpriv (util-linux) and strace are needed";
        }
        ASSERT_EQ(::chmod(dir_.path().toUtf8().constData(), 01777), 0);
    }

    static bool Found(const QString& tool) { return !QStandardPaths::findExecutable(tool).isEmpty(); }

    // The program (or the driver) with `arguments`, as user nobody, `before` it: a tool that
    // runs it (strace).
    static QStringList AsNobody(const QString& program, const QStringList& arguments,
                                const QStringList& before = {}) {
        return before + QStringList{"setpriv", "--reuid=65534", "--regid=65534",
                                    "--clear-groups", "env", "HOME=/tmp", "TMPDIR=/tmp",
                                    "XDG_RUNTIME_DIR=", program} +
               arguments;
    }

    void StartAsNobody(Process& process, const QString& program, const QStringList& arguments,
                       const QStringList& before = {}) {
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOther |
                                           QFileDevice::ReadOther);
        const QStringList command = AsNobody(program, arguments, before);
        process.Start(QStandardPaths::findExecutable(command.front()), command.mid(1),
                      dir_.path());
    }

    // Runs a shell script as user nobody, with `input` on its standard input.
    void ShellAsNobody(const QString& script, const QStringList& arguments,
                       const QByteArray& input = {}) {
        QProcess shell;
        shell.setWorkingDirectory(dir_.path());
        shell.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups",
                                           "sh", "-c", script, "sh"} +
                                   arguments);
        ASSERT_TRUE(shell.waitForStarted(kPatienceMs));
        shell.write(input);
        shell.closeWriteChannel();
        ASSERT_TRUE(shell.waitForFinished(kPatienceMs));
        ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    }

    QStringList Hidden(const QString& pattern) const {
        return QDir(dir_.path()).entryList({pattern}, QDir::Hidden | QDir::Files | QDir::System);
    }
};

// Another user plants a journal that removes and stores players, and a link where the damaged
// part of that journal would be kept, pointing at a file of the user's. The user's start reads
// neither, says so, and writes nothing through the link.
TEST_F(SharedFolderTest, AJournalAnotherUserPlantedIsNeitherReplayedNorFollowed) {
    Write("tolvek.txt", "Base=1 1 1 1 1\r\n");
    ::chmod(PathOf("tolvek.txt").c_str(), 0600);
    Write("victim", "the user's own file\n");
    const std::string journal =
        std::string(kJournalHeader) +
        JournalEntries(RosterChanges{{RosterChange::Kind::Remove, "Base=1 1 1 1 1", {}},
                                     {RosterChange::Kind::Store, "Evil=9 9 9 9 9", {}}}) +
        "stray bytes";
    const QString journalName = ".tolvek.txt.journal-00000000000000ab";
    ShellAsNobody(R"(cat > "$1" && chmod 666 "$1" && ln -s "$2" "$3")",
                  {journalName, QString::fromStdString(PathOf("victim")),
                   "tolvek.txt.damaged-journal-00000000000000ab"},
                  QByteArray::fromStdString(journal));

    Process tolvek;
    tolvek.Start(Install(TOLVEK_SESSION_DRIVER), {"answer:OK"}, dir_.path());
    ASSERT_TRUE(tolvek.WaitForLine("ready"));
    tolvek.Send("close");
    EXPECT_TRUE(tolvek.EndsNormally());
    const QStringList dialogs = tolvek.Dialogs();
    ASSERT_EQ(dialogs.size(), 1) << tolvek.Output().toStdString();
    EXPECT_TRUE(dialogs[0].contains(QString::fromStdString(PathOf(journalName))))
        << dialogs[0].toStdString();
    EXPECT_FALSE(dialogs[0].contains(QStringLiteral("復元しました")));
    EXPECT_EQ(Read("tolvek.txt"), "Base=1 1 1 1 1\r\n");
    EXPECT_EQ(Read("victim"), "the user's own file\n");
    EXPECT_EQ(Read(journalName), journal) << "another user's journal is left as it is";
}

// The user's journal grants nobody else anything, whatever the mask: another user reads no
// player from it.
TEST_F(SharedFolderTest, AnotherUserReadsNothingFromTheJournal) {
    Process tolvek;
    tolvek.Start(Install(TOLVEK_SESSION_DRIVER), {"store:Secret:7"}, dir_.path());
    ASSERT_TRUE(tolvek.WaitForLine("ready"));
    const QStringList journals = JournalsIn(dir_.path());
    ASSERT_EQ(journals.size(), 1);
    QProcess reader;
    reader.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "cat",
                             dir_.filePath(journals[0])});
    ASSERT_TRUE(reader.waitForFinished(kPatienceMs));
    EXPECT_NE(reader.exitCode(), 0) << "another user read the journal";
    EXPECT_FALSE(reader.readAllStandardOutput().contains("Secret"));
    tolvek.Send("close");
    EXPECT_TRUE(tolvek.EndsNormally());
}

// A save that writes into another user's file (it may write the file, but not give a
// replacement that user's ownership) is killed half-way, at the cut that ends its write. The
// next start puts the old bytes back from the copy, says so, and the journal gives the player.
TEST_F(SharedFolderTest, AWriteIntoAnotherUsersFileKilledHalfWayIsUndoneAtTheNextStart) {
    const std::string old = "P1=1 1 1 1 1\r\nP2=1 1 1 1 1\r\n";
    Write("tolvek.txt", old);
    ASSERT_EQ(::chmod(PathOf("tolvek.txt").c_str(), 0666), 0);  // root's, and nobody may write
    const QString program = Install(TOLVEK_SESSION_DRIVER);
    {
        // The first cut of a file is the journal's; the second ends the write into the roster.
        Process killed;
        StartAsNobody(killed, program, {"store:New:7"},
                      {"strace", "-f", "-qq", "-o", "/dev/null", "-e",
                       "inject=ftruncate:signal=SIGKILL:when=2"});
        ASSERT_TRUE(killed.WaitForLine("ready")) << killed.Errors().toStdString();
        killed.Send("close");
        EXPECT_TRUE(killed.EndsBySignal());
    }
    ASSERT_EQ(Hidden(".tolvek.txt.*.bak").size(), 1) << "killed before its copy was made";
    ASSERT_NE(Read("tolvek.txt"), old) << "killed before it wrote";

    Process next;
    StartAsNobody(next, program, {"answer:OK", "answer:OK"});
    ASSERT_TRUE(next.WaitForLine("ready")) << next.Output().toStdString();
    next.Send("close");
    EXPECT_TRUE(next.EndsNormally());
    const QStringList dialogs = next.Dialogs();
    ASSERT_EQ(dialogs.size(), 2) << next.Output().toStdString();
    EXPECT_TRUE(dialogs[0].contains(QString::fromStdString(PathOf("tolvek.txt"))) &&
                dialogs[0].contains(QStringLiteral("戻しました")))
        << dialogs[0].toStdString();
    EXPECT_TRUE(dialogs[1].contains(QStringLiteral("1 件復元しました"))) << dialogs[1].toStdString();
    EXPECT_EQ(Read("tolvek.txt"), old + "New=1 7 0 0 0\r\n");
    EXPECT_TRUE(Hidden(".tolvek.txt.*.bak").isEmpty());
    struct stat info {};
    ASSERT_EQ(::stat(PathOf("tolvek.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u) << "still the other user's file";
}

// --- Leftovers of killed saves ----------------------------------------------------------------

TEST_F(ProcessTest, LeftoversOfKilledSavesAreRemovedButNotAnotherInstancesSave) {
    const QString stale = ".tolvek.txt.0123456789abcdef.tmp";
    const QString staleSettings = ".tolvek.ini.00000000000000ff.tmp";
    const QString busy = ".tolvek.txt.fedcba9876543210.tmp";
    const QString unrelated = ".tolvek.txt.notours.tmp";
    for (const QString& name : {stale, staleSettings, busy, unrelated}) {
        Write(name, LargeRoster());
    }
    // Another running instance writes this one: it holds the lock.
    const int held = ::open(PathOf(busy).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    Process driver;
    driver.Start(Install(TOLVEK_SESSION_DRIVER), {}, dir_.path());
    ASSERT_TRUE(driver.WaitForLine("ready"));
    EXPECT_FALSE(Exists(PathOf(stale)));
    EXPECT_FALSE(Exists(PathOf(staleSettings)));
    EXPECT_TRUE(Exists(PathOf(busy)));
    EXPECT_TRUE(Exists(PathOf(unrelated)));
    driver.Send("close");
    EXPECT_TRUE(driver.EndsNormally());
    ::close(held);
}

}  // namespace
}  // namespace tolvek::testing
