// Every roster command goes through the roster session: the change is in the recovery journal
// before any view shows it, and each listener hears of it once. The selector keeps its text,
// and its player while that player stays, whichever window changed the roster.

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest/QTest>
#include <functional>
#include <string>
#include <vector>

#include "app/controls.h"
#include "app/player_list_window.h"
#include "app/roster_session.h"
#include "common/cp932.h"
#include "form_fixture.h"
#include "roster_change_steps.h"
#include "support/cases.h"

namespace tolvek::testing {
namespace {

const std::string kRoster =
    "Ann=1 40 30 50 20\r\nBob=3 9 70 100 1\r\nfree text\r\nCid=2 5 5 5 5\r\n";

class RosterSessionTest : public FormTest {
protected:
    void OpenWithRoster() {
        WriteFile(RosterPath(), kRoster);
        Open();
    }

    // What each signal of the session says, in order, and what the journal held when it did.
    void Listen() {
        journalBefore_ = JournalBytes();
        RosterSession& session = form_->Session();
        const auto note = [this](const char* what) {
            heard_.push_back(what);
            journalWhenHeard_.push_back(JournalBytes());
        };
        QObject::connect(&session, &RosterSession::LineAppended, [note] { note("appended"); });
        QObject::connect(&session, &RosterSession::LinesRemoved, [note] { note("removed"); });
        QObject::connect(&session, &RosterSession::LineReplaced, [note] { note("replaced"); });
        QObject::connect(&session, &RosterSession::RosterReset, [note] { note("reset"); });
    }


    std::string journalBefore_;
    std::vector<std::string> heard_;
    std::vector<std::string> journalWhenHeard_;
};

struct CommandCase : test_support::NamedCase<CommandCase> {
    std::function<void(TForm1&, DialogWatcher&, const QTemporaryDir&)> run;
    const char* heard;  // the one signal the command's listeners hear
};

class RosterCommandTest : public RosterSessionTest,
                          public ::testing::WithParamInterface<CommandCase> {};

// The program ends without its close (as after a crash): the next start recovers every change
// from the journal, and the roster it shows is the one the ended program showed.
TEST_P(RosterCommandTest, IsJournaledBeforeTheViewsHearOfItOnce) {
    OpenWithRoster();
    Listen();
    GetParam().run(*form_, *dialogs_, dir_);
    ASSERT_EQ(heard_, std::vector<std::string>{GetParam().heard});
    EXPECT_NE(journalWhenHeard_.front(), journalBefore_)
        << "the views heard of a change not journaled";
    const std::vector<std::string> shown = form_->RosterList()->Lines().Lines();
    ASSERT_NE(shown, (std::vector<std::string>{"Ann=1 40 30 50 20", "Bob=3 9 70 100 1",
                                               "free text", "Cid=2 5 5 5 5"}));

    form_->hide();
    form_.reset();  // no close: nothing is saved
    dialogs_->Expect(QStringLiteral("OK"));  // the notice of the recovered changes
    Open();
    EXPECT_EQ(form_->RosterList()->Lines().Lines(), shown);
}

void DeleteSeveral(TForm1& form, DialogWatcher& dialogs, const QTemporaryDir&) {
    dialogs.Expect(QStringLiteral("はい"));
    form.DeletePlayers({3, 0}, &form);
}

void OverwriteFromTheList(TForm1& form, DialogWatcher&, const QTemporaryDir&) {
    form.Edit5->setText(QStringLiteral("99"));
    form.ListL1->trigger();
    PlayerListWindow* list = form.PlayerList();
    list->Table->setCurrentIndex(list->Model->index(1, 0));  // Bob
    list->OverwriteCurrent();
}

void Import(TForm1& form, DialogWatcher& dialogs, const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("players.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QString::fromUtf8("名前,タイプ,ミ,パ,走,守\r\nEve,1,1,2,3,4\r\nAnn,2,8,8,8,8\r\n")
                   .toUtf8());
    file.close();
    form.ListL1->trigger();
    dialogs.Expect(QStringLiteral("上書きする"));
    dialogs.Expect(QStringLiteral("OK"));
    form.PlayerList()->ReadCsv(path);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RosterCommandTest,
    ::testing::Values(CommandCase{"StoreByCalculate", StoreByCalculate, "appended"},
                      CommandCase{"DeleteFromTheSelector", DeleteBobFromTheSelector, "removed"},
                      CommandCase{"DeleteSeveralFromTheList", DeleteSeveral, "removed"},
                      CommandCase{"OverwriteFromTheList", OverwriteFromTheList, "replaced"},
                      CommandCase{"ImportACsvFile", Import, "reset"}),
    test_support::RowName());

TEST_F(RosterSessionTest, TheSelectorKeepsItsPlayerWhenTheListDeletesAnother) {
    OpenWithRoster();
    form_->ComboBox1->setCurrentIndex(2);  // Cid, after Ann and Bob
    ASSERT_EQ(form_->ComboBox1->currentText(), QStringLiteral("Cid"));
    dialogs_->Expect(QStringLiteral("はい"));
    ASSERT_TRUE(form_->DeletePlayers({0}, form_.get()));
    EXPECT_EQ(form_->ComboBox1->currentText(), QStringLiteral("Cid"));
    EXPECT_EQ(form_->ComboBox1->currentIndex(), 1);
}

TEST_F(RosterSessionTest, TheSelectorKeepsItsTextOnNoEntryWhenTheListDeletesItsPlayer) {
    OpenWithRoster();
    form_->ComboBox1->setCurrentIndex(1);  // Bob
    dialogs_->Expect(QStringLiteral("はい"));
    ASSERT_TRUE(form_->DeletePlayers({1}, form_.get()));
    // Qt would stand on a neighbour, and the window would show that player's name.
    EXPECT_EQ(form_->ComboBox1->currentText(), QStringLiteral("Bob"));
    EXPECT_EQ(form_->ComboBox1->currentIndex(), -1);
    EXPECT_EQ(form_->Edit4->text(), QStringLiteral("0"));  // nothing was recalled
}

}  // namespace
}  // namespace tolvek::testing
