// Undo and redo of roster changes through the real window: each kind of step taken back gives
// the roster, and the file the close writes, byte for byte as they were; made again, as they
// were after the change. The keys in the player list, both context menus, the journal and the
// close's merge with another copy's file all follow.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest/QTest>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/accessibility.h"
#include "app/controls.h"
#include "app/player_list_window.h"
#include "app/roster_session.h"
#include "form_fixture.h"
#include "roster_change_steps.h"
#include "store/roster.h"
#include "store/roster_edits.h"
#include "store/roster_journal.h"
#include "support/cases.h"

namespace tolvek::testing {
namespace {

using Lines = std::vector<std::string>;

// Two players named Ann: the lookup finds the first, so a line put back in the wrong place
// changes which one the selector recalls.
const std::string kRoster =
    "Ann=1 40 30 50 20\r\nBob=3 9 70 100 1\r\nfree text\r\nCid=2 5 5 5 5\r\n"
    "Ann=2 100 1 1 1\r\nDee=4 60 60 60 60\r\n";

class UndoTest : public FormTest {
protected:
    TForm1& OpenWithRoster() {
        WriteFile(RosterPath(), kRoster);
        return Open();
    }
    Lines RosterLines() const { return form_->RosterList()->Lines().Lines(); }
    std::string RosterText() const { return form_->RosterList()->Text(); }
    RosterSession& Session() const { return form_->Session(); }
    PlayerListWindow& List() {
        if (form_->PlayerList() == nullptr || !form_->PlayerList()->isVisible()) {
            form_->ListL1->trigger();
        }
        return *form_->PlayerList();
    }
    // The list, active, with the focus in its table.
    PlayerListWindow& FocusTable() {
        PlayerListWindow& list = List();
        QApplication::setActiveWindow(&list);
        list.Table->setFocus();
        return list;
    }
    // The list's context menu item `name`, the menu opened by the Menu key on the first row.
    QAction* ListMenuItem(const QString& name) {
        PlayerListWindow& list = FocusTable();
        list.Table->setCurrentIndex(list.Model->index(0, 0));
        QTest::keyClick(list.Table, Qt::Key_Menu);
        QMenu* menu = ShownPopupMenu();
        return menu == nullptr ? nullptr : menu->findChild<QAction*>(name);
    }
    QString Announced(QWidget* window) const { return window->findChild<Announcer*>()->Message(); }

    // What a crash's recovery would make of the file `file` with the journal as it is now.
    Lines Recovered(const std::string& file) const {
        Roster roster;
        roster.Load(file);
        ReplayChanges(roster, ReadJournal(JournalBytes()).changes);
        return roster.Lines().Lines();
    }
};

// --- Every kind of step, taken back and made again --------------------------------------------

struct StepCase : test_support::NamedCase<StepCase> {
    // Makes the step; none for the recovery, which start-up makes.
    std::function<void(TForm1&, DialogWatcher&, const QTemporaryDir&)> run;
};

class UndoStepTest : public UndoTest, public ::testing::WithParamInterface<StepCase> {
protected:
    // A run that ended without its close left a journal that stores Dan and removes Bob; the
    // start that recovers it makes the step.
    void OpenAfterACrash() {
        OpenWithRoster();
        form_->Session().Append("Dan=1 2 3 4 5");
        form_->Session().Remove({1});
        form_->hide();
        form_.reset();
        dialogs_->Expect(QStringLiteral("OK"));  // the notice of the recovered changes
        Open();
    }
};

TEST_P(UndoStepTest, UndoGivesBackTheStartAndRedoTheChangeByteForByte) {
    if (GetParam().run) {
        OpenWithRoster();
    } else {
        OpenAfterACrash();
    }
    Roster start;
    start.Load(kRoster);
    const int startRows = 5;  // the lines with a name
    PlayerListWindow& list = List();
    if (GetParam().run) {
        ASSERT_EQ(list.Model->rowCount(), startRows);
        GetParam().run(*form_, *dialogs_, dir_);
    }
    PlayerListWindow& shown = *form_->PlayerList();  // the case may filter it
    shown.Filter->clear();
    const Lines after = RosterLines();
    const std::string afterText = RosterText();
    const int afterRows = list.Model->rowCount();
    const int afterEntries = form_->ComboBox1->count();
    ASSERT_NE(after, start.Lines().Lines());
    ASSERT_TRUE(Session().CanUndo());

    ASSERT_TRUE(Session().Undo());
    EXPECT_EQ(RosterLines(), start.Lines().Lines());
    EXPECT_EQ(RosterText(), kRoster);
    EXPECT_EQ(Recovered(kRoster), start.Lines().Lines()) << "the undo was not journaled";
    EXPECT_EQ(list.Model->rowCount(), startRows);
    EXPECT_EQ(form_->ComboBox1->count(), startRows);
    EXPECT_FALSE(Session().CanUndo());

    ASSERT_TRUE(Session().Redo());
    EXPECT_EQ(RosterLines(), after);
    EXPECT_EQ(RosterText(), afterText);
    EXPECT_EQ(Recovered(kRoster), after) << "the redo was not journaled";
    EXPECT_EQ(list.Model->rowCount(), afterRows);
    EXPECT_EQ(form_->ComboBox1->count(), afterEntries);

    ASSERT_TRUE(Session().Undo());
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()), kRoster);
}

// Both rows of the list filtered to "n" and sorted by meet, highest first: the second Ann (line
// 4) above the first (line 0), lines far apart.
void DeleteScatteredRows(TForm1& form, DialogWatcher& dialogs, const QTemporaryDir&) {
    PlayerListWindow& list = *form.PlayerList();
    list.Filter->setText(QStringLiteral("n"));
    list.Table->sortByColumn(2, Qt::DescendingOrder);
    ASSERT_EQ(list.Model->rowCount(), 2);
    ASSERT_EQ(list.Model->LineAt(0), 4u);
    list.Table->selectionModel()->select(list.Model->index(0, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.Table->selectionModel()->select(list.Model->index(1, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.Table->setFocus();
    dialogs.Expect(QStringLiteral("はい"));
    QTest::keyClick(list.Table, Qt::Key_Delete);
}

void OverwriteFromTheSelector(TForm1& form, DialogWatcher&, const QTemporaryDir&) {
    form.ComboBox1->setEditText(QStringLiteral("Cid"));
    form.Edit5->setText(QStringLiteral("99"));
    form.findChild<QAction*>(QStringLiteral("OverwriteU1"))->trigger();
}

void OverwriteFromTheList(TForm1& form, DialogWatcher&, const QTemporaryDir&) {
    form.Edit5->setText(QStringLiteral("99"));
    PlayerListWindow& list = *form.PlayerList();
    list.Table->setCurrentIndex(list.Model->index(1, 0));  // Bob
    list.OverwriteCurrent();
}

void Import(TForm1& form, DialogWatcher& dialogs, const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("players.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QString::fromUtf8("名前,タイプ,ミ,パ,走,守\r\nEve,1,1,2,3,4\r\nAnn,2,8,8,8,8\r\n"
                                 "Cid,3,7,7,7,7\r\nFay,4,4,4,4,4\r\n")
                   .toUtf8());
    file.close();
    dialogs.Expect(QStringLiteral("上書きする"));
    dialogs.Expect(QStringLiteral("OK"));
    form.PlayerList()->ReadCsv(path);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, UndoStepTest,
    ::testing::Values(StepCase{"StoreByCalculate", StoreByCalculate},
                      StepCase{"DeleteFromTheSelector", DeleteBobFromTheSelector},
                      StepCase{"DeleteScatteredRowsOfASortedList", DeleteScatteredRows},
                      StepCase{"OverwriteFromTheSelector", OverwriteFromTheSelector},
                      StepCase{"OverwriteFromTheList", OverwriteFromTheList},
                      StepCase{"ImportNewAndOverwrittenPlayers", Import},
                      StepCase{"RecoveryAtStartUp", nullptr}),
    test_support::RowName());

// --- A random model --------------------------------------------------------------------------

// Random stores, deletes of several lines, overwrites, undos and redos against a plain list of
// lines and its own history: the roster's lines, its text and what the journal would recover
// agree with it after every step.
TEST_F(UndoTest, RandomChangesUndosAndRedosAgreeWithAPlainHistory) {
    OpenWithRoster();
    std::mt19937 random(3535);
    std::vector<Lines> states{RosterLines()};
    std::size_t now = 0;
    for (int step = 0; step < 80; ++step) {
        SCOPED_TRACE(step);
        Lines lines = states[now];
        const std::string line = "P" + std::to_string(step) + "=1 2 3 4 5";
        const auto change = [&](Lines next) {
            states.resize(now + 1);
            states.push_back(std::move(next));
            ++now;
        };
        switch (random() % 5) {
            case 0:
                Session().Append(line);
                lines.push_back(line);
                change(lines);
                break;
            case 1:
                if (!lines.empty()) {
                    std::vector<std::size_t> gone{random() % lines.size(), random() % lines.size()};
                    Session().Remove(gone);
                    std::sort(gone.begin(), gone.end(), std::greater<>());
                    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
                    for (const std::size_t at : gone) {
                        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
                    }
                    change(lines);
                }
                break;
            case 2:
                if (!lines.empty()) {
                    const std::size_t at = random() % lines.size();
                    Session().Replace(at, line);
                    lines[at] = line;
                    change(lines);
                }
                break;
            case 3:
                EXPECT_EQ(Session().Undo(), now > 0);
                now -= now > 0 ? 1 : 0;
                break;
            default:
                EXPECT_EQ(Session().Redo(), now + 1 < states.size());
                now += now + 1 < states.size() ? 1 : 0;
        }
        ASSERT_EQ(RosterLines(), states[now]);
        std::string text;
        for (const std::string& kept : states[now]) {
            text += kept + "\r\n";
        }
        ASSERT_EQ(RosterText(), text);
        ASSERT_EQ(Recovered(kRoster), states[now]);
    }
}

// --- The close's merge with another copy's file ----------------------------------------------

struct MergeCase : test_support::NamedCase<MergeCase> {
    std::function<void(RosterSession&)> change;
    std::string otherCopy;  // the file as another copy saved it meanwhile
};

class UndoMergeTest : public UndoTest, public ::testing::WithParamInterface<MergeCase> {};

// A change taken back is no change: the file another copy saved is kept as that copy left it.
TEST_P(UndoMergeTest, AChangeTakenBackLeavesTheOtherCopysFileAsItIs) {
    OpenWithRoster();
    GetParam().change(Session());
    ASSERT_TRUE(Session().Undo());
    WriteFile(RosterPath(), GetParam().otherCopy);
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()), GetParam().otherCopy);
}

const std::string kOtherCopyAddedOne = kRoster + "Gus=1 1 1 1 1\r\n";
const std::string kOtherCopyMovedBob =
    "Gus=1 1 1 1 1\r\nAnn=1 40 30 50 20\r\nBob=3 9 70 100 1\r\nfree text\r\nCid=2 5 5 5 5\r\n"
    "Ann=2 100 1 1 1\r\nDee=4 60 60 60 60\r\n";
const std::string kOtherCopyRemovedBob =
    "Ann=1 40 30 50 20\r\nfree text\r\nCid=2 5 5 5 5\r\nAnn=2 100 1 1 1\r\nDee=4 60 60 60 60\r\n";

INSTANTIATE_TEST_SUITE_P(
    Merges, UndoMergeTest,
    ::testing::Values(MergeCase{"UndoneDeleteWhenAPlayerWasAdded",
                                [](RosterSession& session) { session.Remove({1}); },
                                kOtherCopyAddedOne},
                      MergeCase{"UndoneDeleteOfAPlayerTheOtherCopyRemoved",
                                [](RosterSession& session) {
                                    session.Remove({1, 3});
                                },
                                kOtherCopyRemovedBob},
                      MergeCase{"UndoneStoreWhenAPlayerWasAdded",
                                [](RosterSession& session) { session.Append("Dan=1 2 3 4 5"); },
                                kOtherCopyAddedOne},
                      MergeCase{"UndoneStoreWhenTheLinesMoved",
                                [](RosterSession& session) { session.Append("Dan=1 2 3 4 5"); },
                                kOtherCopyMovedBob}),
    test_support::RowName());

// --- The commands -----------------------------------------------------------------------------

// Delete and はい in the list, then Ctrl+Z in the table: the rows come back where they were,
// and Ctrl+Shift+Z and Ctrl+Y delete them again. Each is announced by the step's name.
TEST_F(UndoTest, CtrlZInTheTableUndoesAndCtrlShiftZAndCtrlYRedo) {
    OpenWithRoster();
    PlayerListWindow& list = FocusTable();
    list.Table->setCurrentIndex(list.Model->index(1, 0));  // Bob
    dialogs_->Expect(QStringLiteral("はい"));
    QTest::keyClick(list.Table, Qt::Key_Delete);
    const Lines deleted = RosterLines();
    ASSERT_EQ(deleted.size(), 5u);
    FocusTable();  // back from the question

    QTest::keyClick(list.Table, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(RosterText(), kRoster);
    EXPECT_EQ(Announced(&list), QStringLiteral("「Bob」の削除を元に戻しました。"));
    QTest::keyClick(list.Table, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(RosterLines(), deleted);
    EXPECT_EQ(Announced(&list), QStringLiteral("「Bob」の削除をやり直しました。"));
    QTest::keyClick(list.Table, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(RosterText(), kRoster);
    QTest::keyClick(list.Table, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(RosterLines(), deleted);
    QTest::keyClick(list.Table, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(RosterLines(), deleted);
    EXPECT_EQ(Announced(&list), QStringLiteral("やり直せる変更はありません。"));
}

// In the filter box the keys keep their text meaning: the roster is left alone.
TEST_F(UndoTest, CtrlZInTheFilterUndoesItsTextNotTheRoster) {
    OpenWithRoster();
    Session().Remove({1});
    const Lines deleted = RosterLines();
    PlayerListWindow& list = List();
    QApplication::setActiveWindow(&list);
    list.Filter->setFocus();
    QTest::keyClicks(list.Filter, QStringLiteral("An"));
    QTest::keyClick(list.Filter, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(RosterLines(), deleted);
    EXPECT_NE(list.Filter->text(), QStringLiteral("An"));
}

TEST_F(UndoTest, WithNothingToUndoTheKeySaysSoAndTheItemsAreOff) {
    OpenWithRoster();
    PlayerListWindow& list = FocusTable();
    QTest::keyClick(list.Table, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(RosterText(), kRoster);
    EXPECT_EQ(Announced(&list), QStringLiteral("元に戻せる変更はありません。"));
    QAction* undo = ListMenuItem(QStringLiteral("UndoZ1"));
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(), QStringLiteral("元に戻す(&Z)"));
    EXPECT_FALSE(undo->isEnabled());
    qobject_cast<QMenu*>(undo->parent())->close();
}

// The list's context menu names the step: an import of 30 players is taken back as one.
TEST_F(UndoTest, TheListsMenuNamesTheStepItTakes) {
    OpenWithRoster();
    ImportEdits edits;
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i) {
        lines.push_back("N" + std::to_string(i) + "=1 1 1 1 1");
    }
    edits.added.assign(lines.begin(), lines.end());
    Session().Import(edits);
    QAction* undo = ListMenuItem(QStringLiteral("UndoZ1"));
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(), QStringLiteral("30 人の読み込みを元に戻す(&Z)"));
    auto* menu = qobject_cast<QMenu*>(undo->parent());
    menu->setActiveAction(undo);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(RosterText(), kRoster);
    EXPECT_EQ(Announced(form_->PlayerList()), QStringLiteral("30 人の読み込みを元に戻しました。"));
}

// The selector's menu has both commands, named for the step, with letters no other item there
// uses; the undo is announced in the main window.
TEST_F(UndoTest, TheSelectorsMenuUndoesAndRedoesWithLettersOfTheirOwn) {
    OpenWithRoster();
    Session().Replace(3, "Cid=1 1 1 1 1");
    QLineEdit* text = form_->ComboBox1->lineEdit();
    text->setFocus();
    const auto openMenu = [text] {
        const QPoint at = text->rect().center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, text->mapToGlobal(at));
        QApplication::sendEvent(text, &click);
        return ShownPopupMenu();
    };
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    QList<QKeySequence> letters;
    for (QAction* item : menu->actions()) {
        const QKeySequence letter = QKeySequence::mnemonic(item->text());
        if (!letter.isEmpty()) {
            EXPECT_FALSE(letters.contains(letter)) << item->text().toStdString();
            letters << letter;
        }
    }
    QAction* undo = menu->findChild<QAction*>(QStringLiteral("UndoRosterZ1"));
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(), QStringLiteral("「Cid」の上書きを元に戻す(&Z)"));
    menu->setActiveAction(undo);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_EQ(RosterText(), kRoster);
    EXPECT_EQ(Announced(form_.get()), QStringLiteral("「Cid」の上書きを元に戻しました。"));

    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    QAction* redo = menu->findChild<QAction*>(QStringLiteral("RedoRosterY1"));
    ASSERT_NE(redo, nullptr);
    EXPECT_EQ(redo->text(), QStringLiteral("「Cid」の上書きをやり直す(&Y)"));
    menu->setActiveAction(redo);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_EQ(RosterLines()[3], "Cid=1 1 1 1 1");
}

// --- How long the history lasts ---------------------------------------------------------------

TEST_F(UndoTest, TheHistorySurvivesAFailedCloseAndACheckpoint) {
    OpenWithRoster();
    Session().Remove({0});
    FailOn(FileOperation::Flush, RosterPath());
    ASSERT_NO_FATAL_FAILURE(CloseAfterAFailedSave(
        QStringLiteral("キャンセル"), false,
        FileReport(QStringLiteral("ストリームへの書き込みエラー"), RosterPath(), EIO)));
    HealFiles();
    ASSERT_TRUE(Session().Undo());
    EXPECT_EQ(RosterText(), kRoster);
    form_->SaveNow();  // a checkpoint of the session manager
    EXPECT_TRUE(Session().CanRedo());
    ASSERT_TRUE(Session().Redo());
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()), kRoster.substr(kRoster.find('\n') + 1));
}

// Past its bound the history drops its oldest steps: the newest ones are still taken back, and
// the key says when nothing is left. The bound is the larger of the set size and the roster's.
TEST_F(UndoTest, PastItsBoundTheHistoryDropsTheOldestSteps) {
    OpenWithRoster();
    Session().SetHistoryBytes(1);        // below the roster's own size: the roster's size bounds it
    const std::string big(100000, 'x');  // two such steps hold more than the roster
    Session().Append("Old=" + big);
    Session().Append("Mid=" + big);
    Session().Append("New=1 1 1 1 1");
    EXPECT_EQ(Session().StepCount(), 2u) << "the oldest step stays past the bound";
    ASSERT_TRUE(Session().Undo());
    ASSERT_TRUE(Session().Undo());
    EXPECT_FALSE(Session().CanUndo());
    EXPECT_EQ(RosterLines().back(), "Old=" + big) << "the oldest step was taken back";
    PlayerListWindow& list = FocusTable();
    QTest::keyClick(list.Table, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Announced(&list), QStringLiteral("元に戻せる変更はありません。"));
    ASSERT_TRUE(Session().Redo());
    EXPECT_EQ(RosterLines().back(), "Mid=" + big);
}

}  // namespace
}  // namespace tolvek::testing
