// The window itself: its controls, the keyboard path through them, and the close sequence.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include "app/controls.h"
#include "form_fixture.h"

namespace tolvek::testing {
namespace {

using WindowTest = FormTest;

TEST_F(WindowTest, ShowsItsControlsWithTheirTexts) {
    TForm1& form = Open();
    EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("Tolvek 1.3.0")));
    EXPECT_EQ(form.RadioGroup1->title(), QStringLiteral("タイプ"));
    EXPECT_EQ(form.RadioGroup1->ItemIndex(), 0);
    const QList<QRadioButton*> types = form.RadioGroup1->findChildren<QRadioButton*>();
    const QStringList captions{QStringLiteral("アベ(&1)"), QStringLiteral("スラ(&2)"),
                               QStringLiteral("スピ(&3)"), QStringLiteral("守備(&4)"),
                               QStringLiteral("投手(&5)")};
    // Stops the test on a mismatch, because the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(types.size(), captions.size());
    for (qsizetype i = 0; i < types.size(); ++i) {
        EXPECT_EQ(types[i]->text(), captions[i]) << "type " << i;
    }
    EXPECT_EQ(form.Button1->text(), QStringLiteral("計算"));
    EXPECT_EQ(form.Edit8->text(), QStringLiteral("保存用選手名（任意）"));
    EXPECT_EQ(form.ComboBox1->currentText(), QStringLiteral("選手選択"));
    EXPECT_EQ(form.Edit0->text(), QStringLiteral("1"));
    EXPECT_EQ(form.Edit00->text(), QStringLiteral("0"));
    const QList<QAction*> menu = form.MainMenu1->actions();
    ASSERT_EQ(menu.size(), 7);
    EXPECT_EQ(menu[0], form.QuitX1);
    EXPECT_EQ(menu[0]->text(), QStringLiteral("終了(&X)"));
    EXPECT_EQ(menu[1]->text(), QStringLiteral("計算(&R)"));
    EXPECT_EQ(menu[2]->text(), QStringLiteral("クリア(&C)"));
    EXPECT_EQ(menu[3]->text(), QStringLiteral("目標(&G)"));
    EXPECT_EQ(menu[4]->text(), QStringLiteral("データの場所(&D)"));
    EXPECT_EQ(menu[5]->text(), QStringLiteral("選手一覧(&L)"));
    // mid(0, 6) takes items 0 to 5, leaving out the help item, the only one that has a submenu.
    for (QAction* item : menu.mid(0, 6)) {
        EXPECT_EQ(item->menu(), nullptr) << "menu items act at once";
    }
    // Last, as usual, the one menu: the About boxes.
    EXPECT_EQ(menu[6]->text(), QStringLiteral("ヘルプ(&H)"));
    ASSERT_NE(menu[6]->menu(), nullptr);
    EXPECT_EQ(menu[6]->menu()->actions(), (QList<QAction*>{form.AboutA1, form.AboutQtQ1}));
    EXPECT_EQ(form.AboutA1->text(), QStringLiteral("バージョン情報(&A)"));
    EXPECT_EQ(form.AboutQtQ1->text(), QStringLiteral("Qt について(&Q)"));
    EXPECT_EQ(form.Client()->size(), QSize(480, 320));
}

// Starts from the type selector and presses Tab once per expected widget. Since every press must
// land on the next entry, a total that took the focus would break the chain at that point. A new
// input has to be added to the array at its place in the order.
TEST_F(WindowTest, TabWalksTheInputsAndSkipsTheTotals) {
    TForm1& form = Open();
    // Without an active window QApplication::focusWidget() can be null, and the key clicks below
    // are sent to whatever it returns.
    QApplication::setActiveWindow(&form);
    form.Edit1->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_TRUE(form.RadioGroup1->isAncestorOf(QApplication::focusWidget()))
        << "the type selector comes before the first count";

    const QWidget* expected[] = {form.Edit1, form.Edit2,     form.Edit3, form.Edit4,
                                 form.Edit5, form.Edit6,     form.Edit7, form.Button1,
                                 form.Edit8, form.ComboBox1, form.Memo1};
    for (const QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // A compound control may give the focus to a child, so a descendant of the expected widget
        // counts as a hit.
        ASSERT_TRUE(focus == next || next->isAncestorOf(focus))
            << "expected " << next->objectName().toStdString() << ", focus is on "
            << focus->objectName().toStdString();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(form.RadioGroup1->isAncestorOf(QApplication::focusWidget()))
        << "Tab leaves the output box and wraps to the type selector";
    // One more Tab must reach Edit1 directly; if each radio button were a stop, the focus would
    // still be inside the group.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.Edit1) << "the type selector is one stop";
    EXPECT_EQ(form.Memo1->toPlainText(), QString()) << "Tab does not type into the output";
}

TEST_F(WindowTest, NumberBoxSelectsItsTextWhenReachedByTab) {
    TForm1& form = Open();
    QApplication::setActiveWindow(&form);
    Type(form.Edit2, "42");
    form.Edit1->setFocus();
    // The box has to be entered by a real Tab key, because a line edit selects its text for that
    // focus reason and not for a plain setFocus().
    QTest::keyClick(form.Edit1, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form.Edit2);
    EXPECT_EQ(form.Edit2->selectedText(), QStringLiteral("42"));
}

TEST_F(WindowTest, QuitWritesAllThreeFilesAndEndsTheWindow) {
    Open();
    ChooseMenu(form_->QuitX1);
    EXPECT_FALSE(form_->isVisible());
    EXPECT_TRUE(Exists(RosterPath()));
    EXPECT_TRUE(Exists(SettingsPath()));
    EXPECT_TRUE(Exists(TemplatePath()));
}

TEST_F(WindowTest, CloseRunsTheCloseSequenceOnce) {
    Open();
    ASSERT_TRUE(form_->close());
    // Read before the file is removed: the non-empty text shows that the first close did write the
    // roster, so its absence after the second close means something.
    const std::string roster = ReadFile(RosterPath());
    std::remove(RosterPath().c_str());
    // A second close request (for example when the application quits) writes nothing again.
    EXPECT_TRUE(form_->close());
    EXPECT_FALSE(Exists(RosterPath()));
    EXPECT_FALSE(roster.empty());
}

// A save that fails at close: the error report, then a choice between trying again, closing
// without saving and keeping the window open. The old file stays whole in every case.
class FailedSaveTest : public FormTest {
protected:
    // The order matters. The old template must be on disk before Open() reads it, and the fault is
    // set afterwards so that start-up runs undisturbed. Only the replacing of the template file
    // fails; the roster and the settings can still be saved.
    void SetUp() override {
        FormTest::SetUp();
        WriteFile(TemplatePath(), old_);
        Open();
        FailOn(FileOperation::Replace, TemplatePath());
    }
    // Ends in CRLF because templates are written back with such line ends, so a successful save of
    // the unedited template gives these same bytes.
    const std::string old_ = "[name] old\r\n";
};

TEST_F(FailedSaveTest, KeepOpenLeavesTheWindowUsable) {
    // A fatal failure inside a helper returns only from the helper; this wrapper ends the test as
    // well, before Seen()[0] is read below.
    ASSERT_NO_FATAL_FAILURE(CloseAfterAFailedSave(
        QStringLiteral("キャンセル"), false,
        FileReport(QStringLiteral("ストリームへの書き込みエラー"), TemplatePath(), EIO)));
    EXPECT_EQ(dialogs_->Seen()[0].buttons, QStringList{QStringLiteral("OK")});
    EXPECT_TRUE(form_->isVisible());
    EXPECT_EQ(ReadFile(TemplatePath()), old_);

    // Still usable: a new player is stored and reaches the file once the disk is healthy.
    Type(form_->Edit8, "late");
    // Calculating is what stores the player under the name in Edit8. With the form otherwise
    // untouched the line is "late=1 0 0 0 0": type index 0 is stored as 1, followed by four zeros.
    ClickCalculate();
    HealFiles();
    ASSERT_TRUE(Close());
    EXPECT_NE(ReadFile(RosterPath()).find("late=1 0 0 0 0\r\n"), std::string::npos);
}

TEST_F(FailedSaveTest, RetryAfterTheFaultIsMendedSaves) {
    dialogs_->Expect("OK");
    // The fault goes away while the question is open; the retry then succeeds.
    dialogs_->Expect(QStringLiteral("再試行"));
    // close() doesn't return until its dialogs are answered, so the mending is queued beforehand.
    // The zero timer fires once a dialog runs the event loop, by which time the first save has
    // already failed.
    QTimer::singleShot(0, [this] { HealFiles(); });
    EXPECT_TRUE(form_->close());
    EXPECT_EQ(ReadFile(TemplatePath()), "[name] old\r\n");
    // The error report and the question make two; a second failed save would have brought up
    // another report.
    EXPECT_EQ(dialogs_->Seen().size(), 2u);
}

// The close is accepted although the template could not be saved. One failing file doesn't hold
// back the others, so the roster is on disk afterwards while the template keeps its old bytes.
TEST_F(FailedSaveTest, CloseWithoutSavingClosesAndKeepsTheOldFile) {
    dialogs_->Expect("OK");
    dialogs_->Expect(QStringLiteral("保存せずに終了"));
    EXPECT_TRUE(form_->close());
    EXPECT_FALSE(form_->isVisible());
    EXPECT_EQ(ReadFile(TemplatePath()), old_);
    EXPECT_TRUE(Exists(RosterPath())) << "the files that could be saved were saved";
}

}  // namespace
}  // namespace tolvek::testing
