// Data files that cannot be written at close: a folder where a file should be, a save that
// stops short, a folder the user may not write to. The old files stay whole, every failure is
// reported with the file it concerns, and the user can always close.

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QLineEdit>
#include <QtTest/QTest>
#include <set>
#include <string>
#include <utility>

#include "app/controls.h"
#include "form_fixture.h"
#include "support/cases.h"
#include "support/files.h"

namespace tolvek::testing {
namespace {

using test_support::NamesIn;
using Names = std::set<std::string>;

QString Q(const std::string& path) {
    return QString::fromStdString(path);
}

// The buttons of the question after a failed save, in no particular order: the platform lays
// them out by role.
QStringList Sorted(QStringList texts) {
    texts.sort();
    return texts;
}
const QStringList kCloseQuestionButtons =
    Sorted({QStringLiteral("再試行(&R)"), QStringLiteral("保存せずに終了(&D)"),
            QStringLiteral("キャンセル")});

enum class DataFile { Roster, Settings, Template };

struct FolderCase : test_support::NamedCase<FolderCase> {
    DataFile file;
    const char* report;  // %1 is the path
};

class FolderInPlaceTest : public FormTest, public ::testing::WithParamInterface<FolderCase> {
protected:
    std::string PathOf(DataFile file) const {
        switch (file) {
            case DataFile::Roster:
                return RosterPath();
            case DataFile::Settings:
                return SettingsPath();
            case DataFile::Template:
                return TemplatePath();
        }
        return {};
    }
};

TEST_P(FolderInPlaceTest, OpensWithDefaultsReportsAtCloseAndLeavesTheFolderAlone) {
    const FolderCase& row = GetParam();
    const QString folder = Q(PathOf(row.file));
    ASSERT_TRUE(QDir().mkdir(folder));
    WriteFile((folder + "/inside").toStdString(), "kept");

    TForm1& form = Open();
    EXPECT_TRUE(dialogs_->Seen().empty()) << "a folder is no data file: nothing to report";
    switch (row.file) {
        case DataFile::Roster:
            EXPECT_EQ(form.ComboBox1->count(), 3) << "the built-in players";
            break;
        case DataFile::Settings:
            EXPECT_EQ(form.Client()->size(), QSize(480, 320));
            break;
        case DataFile::Template:
            Type(form.Edit1, "1");
            ClickCalculate();
            EXPECT_TRUE(MemoText().contains(QStringLiteral("打 1, 走 0, 守 0")))
                << "the built-in template";
            break;
    }

    ASSERT_NO_FATAL_FAILURE(CloseAfterAFailedSave(
        QStringLiteral("保存せずに終了"), true,
        FileReport(QString::fromUtf8(row.report).arg(folder), PathOf(row.file), EISDIR)));
    EXPECT_EQ(dialogs_->Seen()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(Sorted(dialogs_->Seen()[1].buttons), kCloseQuestionButtons);
    EXPECT_EQ(form_->RosterList(), nullptr) << "the roster is released once the window closed";

    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(NamesIn(folder.toStdString()), Names{"inside"});
    EXPECT_EQ(ReadFile((folder + "/inside").toStdString()), "kept");
    // The other two files were written, and no temporary file was left beside them.
    EXPECT_EQ(NamesIn(dir_.path().toStdString()),
              (Names{"tolvek.ini", "tolvek.txt", "tolvekf.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    EachDataFile, FolderInPlaceTest,
    ::testing::Values(FolderCase{"Roster", DataFile::Roster, "ファイル %1 を作成できません"},
                      FolderCase{"Settings", DataFile::Settings, "%1 に書き込めません"},
                      FolderCase{"Template", DataFile::Template, "ファイル %1 を作成できません"}),
    test_support::RowName());

// The roster's save stops short (a full or failing disk). A player stored this session is in
// the list but cannot reach the file.
class RosterSaveStopsShortTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        WriteFile(RosterPath(), old_);
        Open();
        Type(form_->Edit8, "New");
        Type(form_->Edit4, "7");
        ClickCalculate();
        FailOn(FileOperation::Replace, RosterPath());
    }
    void ExpectOldRosterWholeAndNoLeftovers() {
        EXPECT_EQ(ReadFile(RosterPath()), old_);
        for (const std::string& name : NamesIn(dir_.path().toStdString())) {
            EXPECT_FALSE(name.ends_with(".tmp")) << name;
        }
    }
    const std::string old_ = "Old=2 11 12 13 14\r\n";
};

TEST_F(RosterSaveStopsShortTest, KeepingTheWindowOpenKeepsTheRosterUsable) {
    ASSERT_NO_FATAL_FAILURE(CloseAfterAFailedSave(
        QStringLiteral("キャンセル"), false,
        FileReport(QStringLiteral("ストリームへの書き込みエラー"), RosterPath(), EIO)));
    ExpectOldRosterWholeAndNoLeftovers();

    // Both players are still there to recall after the failed close.
    for (const auto& [name, meet] : {std::pair{"Old", "11"}, std::pair{"New", "7"}}) {
        form_->ComboBox1->lineEdit()->setFocus();
        form_->ComboBox1->lineEdit()->selectAll();
        TypeInto(form_->ComboBox1->lineEdit(), name);
        EXPECT_EQ(form_->Edit4->text(), meet) << name;
    }

    HealFiles();
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()), old_ + "New=1 7 0 0 0\r\n");
}

TEST_F(RosterSaveStopsShortTest, ClosingWithoutSavingReleasesTheRosterOnce) {
    ASSERT_NO_FATAL_FAILURE(CloseAfterAFailedSave(
        QStringLiteral("保存せずに終了"), true,
        FileReport(QStringLiteral("ストリームへの書き込みエラー"), RosterPath(), EIO)));
    ExpectOldRosterWholeAndNoLeftovers();
    EXPECT_EQ(form_->RosterList(), nullptr);

    // A later close request (the application quitting) finds nothing left to save or release.
    HealFiles();
    EXPECT_TRUE(form_->close());
    EXPECT_EQ(dialogs_->Seen().size(), 2u);
    ExpectOldRosterWholeAndNoLeftovers();
}

// Gives a folder back its permissions when the test ends, so that it can be removed.
class PermissionsGuard {
public:
    PermissionsGuard(QString folder, QFileDevice::Permissions permissions)
        : folder_(std::move(folder)), old_(QFile::permissions(folder_)) {
        QFile::setPermissions(folder_, permissions);
    }
    ~PermissionsGuard() { QFile::setPermissions(folder_, old_); }

private:
    QString folder_;
    QFileDevice::Permissions old_;
};

// The folder beside the executable may be read but not written. Whoever ignores permissions
// (root) cannot run this; the suite then runs it once more as an unprivileged user.
using ReadOnlyFolderTest = FormTest;

TEST_F(ReadOnlyFolderTest, EveryFileIsReportedAndKeptAndTheUserCanClose) {
    const std::string roster = "Old=2 11 12 13 14\r\n";
    const std::string settings = "[Main]\r\nWidth=500\r\n";
    const std::string templ = "[name] only\r\n";
    WriteFile(RosterPath(), roster);
    WriteFile(SettingsPath(), settings);
    WriteFile(TemplatePath(), templ);
    const PermissionsGuard readOnly(dir_.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(dir_.filePath("probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        GTEST_SKIP() << "permissions are not enforced for this user";
    }

    TForm1& form = Open();
    EXPECT_TRUE(dialogs_->Seen().empty()) << "every file can be read";
    EXPECT_EQ(form.ComboBox1->count(), 1);
    EXPECT_EQ(form.Client()->width(), 500);

    for (int i = 0; i < 3; ++i)
        dialogs_->Expect("OK");
    dialogs_->Expect(QStringLiteral("保存せずに終了"));
    EXPECT_TRUE(form_->close());
    ASSERT_EQ(dialogs_->Seen().size(), 4u);
    EXPECT_EQ(dialogs_->Seen()[0].text,
              FileReport(QStringLiteral("ファイル %1 を作成できません").arg(Q(RosterPath())),
                         RosterPath(), EACCES));
    EXPECT_EQ(dialogs_->Seen()[1].text,
              FileReport(QStringLiteral("%1 に書き込めません").arg(Q(SettingsPath())),
                         SettingsPath(), EACCES));
    EXPECT_EQ(dialogs_->Seen()[2].text,
              FileReport(QStringLiteral("ファイル %1 を作成できません").arg(Q(TemplatePath())),
                         TemplatePath(), EACCES));
    EXPECT_EQ(Sorted(dialogs_->Seen()[3].buttons), kCloseQuestionButtons);

    EXPECT_EQ(ReadFile(RosterPath()), roster);
    EXPECT_EQ(ReadFile(SettingsPath()), settings);
    EXPECT_EQ(ReadFile(TemplatePath()), templ);
    EXPECT_EQ(NamesIn(dir_.path().toStdString()),
              (Names{"tolvek.ini", "tolvek.txt", "tolvekf.txt"}));
}

}  // namespace
}  // namespace tolvek::testing
