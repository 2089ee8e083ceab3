// A save of the desktop session while the window stays open (the session manager's checkpoint):
// every file is written as the close writes it, nothing is asked, and the session goes on, its
// close writing what came after. The session manager's own part runs in
// tests/desktop/test_session.py.

#include <QtTest/QTest>

#include "app/error_report.h"
#include "form_fixture.h"

namespace tolvek::testing {
namespace {

class SessionSaveTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        WriteFile(RosterPath(), "Base=1 1 1 1 1\r\n");
        Open();
    }

    void Store(const QString& name) {
        Type(form_->Edit8, name);
        ClickCalculate();
    }
};

TEST_F(SessionSaveTest, WritesEveryFileAndTheSessionGoesOn) {
    Store(QStringLiteral("Saved"));
    form_->SaveNow();
    EXPECT_TRUE(form_->isVisible());
    EXPECT_EQ(ReadFile(RosterPath()), "Base=1 1 1 1 1\r\nSaved=1 0 0 0 0\r\n");
    EXPECT_TRUE(Exists(SettingsPath()));
    EXPECT_TRUE(Exists(TemplatePath()));

    Store(QStringLiteral("Later"));
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()), "Base=1 1 1 1 1\r\nSaved=1 0 0 0 0\r\nLater=1 0 0 0 0\r\n");
}

TEST_F(SessionSaveTest, AFailureGoesToTheErrorStreamAndTheCloseWritesAgain) {
    Store(QStringLiteral("Kept"));
    FailOn(FileOperation::Replace, RosterPath());
    ::testing::internal::CaptureStderr();
    {
        const UnattendedScope unattended;
        form_->SaveNow();
    }
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(dialogs_->Seen().empty()) << "nothing asked";
    EXPECT_NE(reported.find(RosterPath()), std::string::npos) << reported;
    EXPECT_TRUE(form_->isVisible());
    EXPECT_FALSE(Unattended()) << "the user is asked again once the save is over";
    EXPECT_EQ(ReadFile(RosterPath()), "Base=1 1 1 1 1\r\n");

    HealFiles();
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()), "Base=1 1 1 1 1\r\nKept=1 0 0 0 0\r\n");
}

}  // namespace
}  // namespace tolvek::testing
