// Where the window keeps its data files, and the menu command that opens their folder.

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest/QTest>
#include <optional>
#include <set>
#include <string>

#include "form_fixture.h"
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
    const QFileDevice::Permissions old = QFile::permissions(dir_.path());
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    struct Restore {
        QString folder;
        QFileDevice::Permissions old;
        ~Restore() { QFile::setPermissions(folder, old); }
    } restore{dir_.path(), old};
    QFile probe(dir_.filePath("probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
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

}  // namespace
}  // namespace tolvek::testing

#include "data_folder_test.moc"
