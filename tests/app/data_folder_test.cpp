// Where the window keeps its data files, and the menu command that opens their folder.

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest/QTest>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "app/controls.h"
#include "form_fixture.h"
#include "store/roster.h"
#include "support/cases.h"
#include "support/files.h"

namespace tolvek::testing {
namespace {

using test_support::NamesIn;
using Names = std::set<std::string>;

// Receives the URLs the program asks the desktop to open, in place of the file manager.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
public slots:
    void Open(const QUrl& url) { opened.push_back(url); }
};

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<QByteArray> value)
        : name_(name),
          old_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
        Set(value);
    }
    ~ScopedEnvironment() { Set(old_); }

private:
    void Set(const std::optional<QByteArray>& value) {
        if (value) {
            qputenv(name_, *value);
        } else {
            qunsetenv(name_);
        }
    }
    const char* name_;
    std::optional<QByteArray> old_;
};

// Takes the user's write permission on a folder away for one test, and gives it back.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString folder)
        : folder_(std::move(folder)), old_(QFile::permissions(folder_)) {
        QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    ~ReadOnlyFolder() { QFile::setPermissions(folder_, old_); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // False for a user whom permissions do not hold back (root).
    bool Enforced() const {
        QFile probe(folder_ + QStringLiteral("/probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            return false;
        }
        return true;
    }

private:
    QString folder_;
    QFileDevice::Permissions old_;
};

class DataFolderCommandTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder_, "Open");
    }
    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        FormTest::TearDown();
    }

    QAction* Command() const {
        for (QAction* action : form_->MainMenu1->actions()) {
            if (action->text() == QStringLiteral("データの場所(&D)")) {
                return action;
            }
        }
        return nullptr;
    }

    UrlRecorder recorder_;
};

TEST_F(DataFolderCommandTest, OpensTheFolderThatHoldsTheFilesInTheFileManager) {
    Open();
    QAction* command = Command();
    ASSERT_NE(command, nullptr) << "the menu bar has the command, with D as its letter";
    ChooseMenu(command);
    ASSERT_EQ(recorder_.opened.size(), 1u);
    EXPECT_EQ(QDir(recorder_.opened[0].toLocalFile()), QDir(dir_.path()));
    EXPECT_TRUE(dialogs_->Seen().empty());
}

// An installed program: its folder may be read but not written and holds no data file. The
// files go to the user's data folder, which the first save creates. Whoever ignores
// permissions (root) cannot run this; the suite then runs it once more as an unprivileged user.
class InstalledProgramTest : public DataFolderCommandTest {};

TEST_F(InstalledProgramTest, SavesIntoTheUsersDataFolderAndNothingBesideTheProgram) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const ScopedEnvironment homeVariable("HOME", home.path().toLocal8Bit());
    const ScopedEnvironment xdg("XDG_DATA_HOME", std::nullopt);
    const ReadOnlyFolder readOnly(dir_.path());
    if (!readOnly.Enforced()) {
        GTEST_SKIP() << "permissions are not enforced for this user";
    }
    const QString data = home.filePath(QStringLiteral(".local/share/tolvek"));

    Open();
    EXPECT_TRUE(dialogs_->Seen().empty());
    EXPECT_FALSE(QDir(data).exists()) << "nothing is created at start-up";
    dialogs_->Expect(QStringLiteral("OK"));
    ChooseMenu(Command());
    ASSERT_EQ(dialogs_->Seen().size(), 1u);
    EXPECT_TRUE(dialogs_->Seen()[0].text.contains(data)) << dialogs_->Seen()[0].text.toStdString();
    EXPECT_TRUE(recorder_.opened.empty());

    EXPECT_TRUE(Close());
    EXPECT_EQ(dialogs_->Seen().size(), 1u) << "every file was saved";
    EXPECT_EQ(NamesIn(data.toStdString()), (Names{"tolvek.ini", "tolvek.txt", "tolvekf.txt"}));
    EXPECT_EQ(QFile::permissions(data) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions{});
    EXPECT_EQ(NamesIn(dir_.path().toStdString()), Names{});
}

// A program folder the user may not write, holding only the template, is still where the data
// files are: a data file beside the program makes a copy portable. Whoever ignores permissions
// (root) cannot run this; the suite then runs it once more as an unprivileged user.
class ReadOnlyProgramFolderTest : public FormTest {};

TEST_F(ReadOnlyProgramFolderTest, ATemplateAloneKeepsTheFilesBesideTheProgram) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const ScopedEnvironment homeVariable("HOME", home.path().toLocal8Bit());
    const ScopedEnvironment xdg("XDG_DATA_HOME", std::nullopt);
    const std::string templ = "only the template [name]\r\n";
    WriteFile(TemplatePath(), templ);
    const ReadOnlyFolder readOnly(dir_.path());
    if (!readOnly.Enforced()) {
        GTEST_SKIP() << "permissions are not enforced for this user";
    }

    TForm1& form = Open();
    EXPECT_TRUE(dialogs_->Seen().empty());
    EXPECT_EQ(form.Files().folder, dir_.path().toStdString());
    EXPECT_EQ(form.Files().templ, TemplatePath());
    EXPECT_EQ(form.TemplateList().Text(), templ) << "the template beside the program is read";

    // Nothing can be written there: each file is reported, and the user is asked.
    for (int i = 0; i < 3; ++i)
        dialogs_->Expect("OK");
    dialogs_->Expect(QStringLiteral("保存せずに終了"));
    EXPECT_TRUE(Close());
    ASSERT_EQ(dialogs_->Seen().size(), 4u);
    EXPECT_TRUE(dialogs_->Seen()[0].text.contains(QString::fromStdString(RosterPath())));
    EXPECT_EQ(ReadFile(TemplatePath()), templ);
    EXPECT_EQ(NamesIn(home.path().toStdString()), Names{}) << "nothing in the user's folder";
}

// A folder where a copy of the program counts as installed for the running user: a new folder
// inside /opt for root (removed again), a folder the user may not write for anyone else.
class InstalledFolder {
public:
    InstalledFolder() {
        if (::geteuid() == 0) {
            char name[] = "/opt/tolvek-test-XXXXXX";
            EXPECT_NE(::mkdtemp(name), nullptr) << "cannot make a folder in /opt";
            path_ = QString::fromLocal8Bit(name);
            ::chmod(name, 0755);
        } else {
            path_ = own_.path();
            readOnly_.emplace(path_);
        }
    }
    ~InstalledFolder() {
        if (!readOnly_) {
            std::error_code ignored;
            std::filesystem::remove_all(path_.toStdString(), ignored);
        }
    }
    InstalledFolder(const InstalledFolder&) = delete;
    InstalledFolder& operator=(const InstalledFolder&) = delete;

    const QString& Path() const { return path_; }
    QString Program() const { return path_ + QStringLiteral("/tolvek"); }

private:
    QTemporaryDir own_;
    QString path_;
    std::optional<ReadOnlyFolder> readOnly_;
};

// The user's data folder exists already, but someone else could read or replace what is kept
// in it: it is refused with its reason, nothing there is read or written, and the close asks
// before the session's players are lost.
struct ForeignFolderCase : test_support::NamedCase<ForeignFolderCase> {
    mode_t xdgMode;      // the folder XDG_DATA_HOME names
    mode_t folderMode;   // its tolvek folder, which holds a roster
    bool otherOwner;     // the tolvek folder belongs to user nobody (root only)
    const char* reason;  // %1: the XDG_DATA_HOME folder
};

class ForeignDataFolderTest : public FormTest,
                              public ::testing::WithParamInterface<ForeignFolderCase> {};

TEST_P(ForeignDataFolderTest, IsRefusedAndNothingThereIsReadOrWritten) {
    const ForeignFolderCase& row = GetParam();
    if (row.otherOwner && ::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    const InstalledFolder installed;
    QTemporaryDir xdgParent;
    ASSERT_TRUE(xdgParent.isValid());
    const QString xdgHome = QDir(xdgParent.path()).canonicalPath() + QStringLiteral("/data");
    const QString folder = xdgHome + QStringLiteral("/tolvek");
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string planted = "Planted=1 1 1 1 1\r\n";
    WriteFile((folder + QStringLiteral("/tolvek.txt")).toStdString(), planted);
    ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), row.folderMode), 0);
    ASSERT_EQ(::chmod(xdgHome.toLocal8Bit().constData(), row.xdgMode), 0);
    if (row.otherOwner) {
        ASSERT_EQ(::chown(folder.toLocal8Bit().constData(), 65534, 65534), 0);
    }
    const ScopedEnvironment xdg("XDG_DATA_HOME", xdgHome.toLocal8Bit());

    const QString refusal =
        QStringLiteral("データのフォルダー %1 は使えません.\n%1: ").arg(folder) +
        QString::fromUtf8(row.reason).replace(QStringLiteral("%1"), xdgHome);
    dialogs_->Expect("OK");
    form_ = std::make_unique<TForm1>(installed.Program());
    form_->show();
    ASSERT_EQ(dialogs_->Seen().size(), 1u);
    EXPECT_EQ(dialogs_->Seen()[0].text, refusal);
    EXPECT_EQ(form_->ComboBox1->count(), 3) << "the built-in players, not the planted one";

    // The first change's journal cannot go there either; the player is kept in memory.
    dialogs_->Expect("OK");
    Type(form_->Edit8, QStringLiteral("New"));
    ClickCalculate();
    ASSERT_EQ(dialogs_->Seen().size(), 2u);
    EXPECT_TRUE(dialogs_->Seen()[1].text.startsWith(refusal))
        << dialogs_->Seen()[1].text.toStdString();

    // The three saves fail for one reason, said once.
    dialogs_->Expect("OK");
    dialogs_->Expect(QStringLiteral("保存せずに終了"));
    EXPECT_TRUE(Close());
    ASSERT_EQ(dialogs_->Seen().size(), 4u);
    EXPECT_EQ(dialogs_->Seen()[2].text, refusal);
    EXPECT_TRUE(dialogs_->Seen()[3].text.startsWith(QStringLiteral("保存できなかったファイル")));
    EXPECT_EQ(NamesIn(folder.toStdString()), Names{"tolvek.txt"});
    EXPECT_EQ(ReadFile((folder + QStringLiteral("/tolvek.txt")).toStdString()), planted);
    EXPECT_EQ(NamesIn(installed.Path().toStdString()), Names{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignDataFolderTest,
    ::testing::Values(
        ForeignFolderCase{"OpenToAll", 0700, 0777, false,
                          "ほかのユーザーも書き込めるフォルダーです (アクセス権 0777)"},
        ForeignFolderCase{"OpenToTheGroup", 0700, 0770, false,
                          "ほかのユーザーも書き込めるフォルダーです (アクセス権 0770)"},
        ForeignFolderCase{"AnotherUsers", 0700, 0700, true,
                          "ほかのユーザー (ID 65534) のフォルダーです"},
        ForeignFolderCase{"InAFolderOpenToAll", 0777, 0700, false,
                          "上位のフォルダー %1 はほかのユーザーも書き込めます (アクセス権 0777)"}),
    test_support::RowName());

// The folder was missing at start-up, and someone else made it before the first save: the save
// is refused all the same.
using LateForeignFolderTest = FormTest;

TEST_F(LateForeignFolderTest, ADataFolderMadeByOthersAfterStartUpIsRefusedAtTheSave) {
    const InstalledFolder installed;
    QTemporaryDir xdgParent;
    ASSERT_TRUE(xdgParent.isValid());
    const QString xdgHome = QDir(xdgParent.path()).canonicalPath();
    const QString folder = xdgHome + QStringLiteral("/tolvek");
    const ScopedEnvironment xdg("XDG_DATA_HOME", xdgHome.toLocal8Bit());
    form_ = std::make_unique<TForm1>(installed.Program());
    form_->show();
    EXPECT_TRUE(dialogs_->Seen().empty());

    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0777), 0);
    dialogs_->Expect("OK");
    dialogs_->Expect(QStringLiteral("保存せずに終了"));
    EXPECT_TRUE(Close());
    ASSERT_EQ(dialogs_->Seen().size(), 2u);
    EXPECT_EQ(dialogs_->Seen()[0].text,
              QStringLiteral("データのフォルダー %1 は使えません.\n%1: "
                             "ほかのユーザーも書き込めるフォルダーです (アクセス権 0777)")
                  .arg(folder));
    EXPECT_EQ(NamesIn(folder.toStdString()), Names{});
}

// A copy installed under /opt (as under /usr), run by root: it is never portable, even when a
// run before this change left data files beside it. Its files go to root's own data folder and
// nothing is written beside the program. The program's own start and end, with a script.
struct RootRunCase : test_support::NamedCase<RootRunCase> {
    bool strayFiles;  // a roster and settings beside the program, left by an earlier run
};

class SystemInstalledCopyTest : public ::testing::TestWithParam<RootRunCase> {};

// The standard output up to the line `wanted`, or up to the process's end.
QString ReadLineFrom(QProcess& process, const QString& wanted) {
    constexpr int kPatienceMs = 120000;  // an upper bound for a loaded machine, never a measure
    QElapsedTimer clock;
    clock.start();
    QString seen;
    while (!seen.split('\n').contains(wanted) && process.state() == QProcess::Running &&
           clock.elapsed() < kPatienceMs) {
        process.waitForReadyRead(100);
        seen += QString::fromUtf8(process.readAllStandardOutput());
    }
    return seen;
}

TEST_P(SystemInstalledCopyTest, RootKeepsItsFilesInItsDataFolderAndNothingBesideTheProgram) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may install into /opt";
    }
    const InstalledFolder installed;
    const QString program = installed.Program();
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLVEK_SESSION_DRIVER), program));
    ASSERT_EQ(::chmod(program.toLocal8Bit().constData(), 0755), 0);
    const std::string stray = "Stray=1 1 1 1 1\r\n";
    Names beside{"tolvek"};
    if (GetParam().strayFiles) {
        ASSERT_TRUE(
            test_support::WriteBytes((installed.Path() + "/tolvek.txt").toStdString(), stray));
        ASSERT_TRUE(test_support::WriteBytes((installed.Path() + "/tolvek.ini").toStdString(),
                                             "[Main]\r\n"));
        beside = {"tolvek", "tolvek.ini", "tolvek.txt"};
    }
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());

    QProcess driver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", home.path());
    environment.remove("XDG_DATA_HOME");
    driver.setProcessEnvironment(environment);
    driver.setWorkingDirectory(home.path());
    driver.start(program, {"store:New:7"});
    ASSERT_TRUE(driver.waitForStarted());
    const QString output = ReadLineFrom(driver, QStringLiteral("ready"));
    driver.write("close\n");
    ASSERT_TRUE(driver.waitForFinished(120000));
    EXPECT_EQ(driver.exitCode(), 0);
    EXPECT_FALSE(output.contains(QStringLiteral("dialog:"))) << output.toStdString();

    const std::string data = home.filePath(QStringLiteral(".local/share/tolvek")).toStdString();
    EXPECT_EQ(NamesIn(data), (Names{"tolvek.ini", "tolvek.txt", "tolvekf.txt"}));
    EXPECT_EQ(test_support::ReadBytes(data + "/tolvek.txt"),
              BuiltInRoster().Text() + "New=1 7 0 0 0\r\n");
    EXPECT_EQ(NamesIn(installed.Path().toStdString()), beside);
    if (GetParam().strayFiles) {
        EXPECT_EQ(test_support::ReadBytes((installed.Path() + "/tolvek.txt").toStdString()), stray);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemInstalledCopyTest,
                         ::testing::Values(RootRunCase{"FirstRun", false},
                                           RootRunCase{"AfterAnEarlierRunLeftFilesBeside", true}),
                         test_support::RowName());

}  // namespace
}  // namespace tolvek::testing

#include "data_folder_test.moc"
