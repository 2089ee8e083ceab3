// The player list on the real window: what it lists, sorting by a column head, the filter,
// recalling a row, following the roster, its commands, and its place in the settings file.

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest/QTest>
#include <algorithm>
#include <string>

#include "app/controls.h"
#include "app/player_list_window.h"
#include "form_fixture.h"
#include "support/cases.h"

namespace tolvek::testing {
namespace {

// Ann twice (the second line is the one a row must recall), a hand-edited line whose meet is not
// a number, and a line that names no player.
const std::string kRoster =
    "Ann=1 40 30 50 20\r\nBob=3 9 70 100 1\r\nfree text\r\nCid=7 x 5 5 5\r\nAnn=2 100 10 10 "
    "10\r\n";

class PlayerListTest : public FormTest {
protected:
    PlayerListWindow& OpenList() {
        if (!form_) {
            WriteFile(RosterPath(), kRoster);
            Open();
        }
        ChooseMenu(form_->ListL1);
        PlayerListWindow* list = form_->PlayerList();
        EXPECT_NE(list, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(list));
        return *list;
    }

    QStringList Column(int column) const {
        const PlayerListModel& model = *form_->PlayerList()->Model;
        QStringList cells;
        for (int row = 0; row < model.rowCount(); ++row) {
            cells << model.index(row, column).data().toString();
        }
        return cells;
    }

    QStringList Row(int row) const {
        const PlayerListModel& model = *form_->PlayerList()->Model;
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column) {
            cells << model.index(row, column).data().toString();
        }
        return cells;
    }

    void ClickHead(int column) {
        QHeaderView* head = form_->PlayerList()->Table->horizontalHeader();
        const int x = head->sectionViewportPosition(column) + head->sectionSize(column) / 2;
        QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, QPoint(x, head->height() / 2));
    }

    // Puts the keyboard on row `row` of the table, as Down and the arrow keys would.
    void GoToRow(int row) {
        QTableView* table = form_->PlayerList()->Table;
        table->setFocus();
        table->setCurrentIndex(table->model()->index(row, 0));
    }
};

TEST_F(PlayerListTest, TheMenuBarCommandComesLastBeforeTheHelpMenuWithALetterOfItsOwn) {
    Open();
    const QList<QAction*> items = form_->MainMenu1->actions();
    ASSERT_EQ(items.size(), 7);
    EXPECT_EQ(items[5], form_->ListL1);
    EXPECT_EQ(items[5]->text(), QStringLiteral("選手一覧(&L)"));
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i != 5) {
            EXPECT_NE(QKeySequence::mnemonic(items[i]->text()),
                      QKeySequence::mnemonic(items[5]->text()));
        }
    }
}

TEST_F(PlayerListTest, ListsEveryPlayerLineInFileOrderWithTypeNameAndTotal) {
    PlayerListWindow& list = OpenList();
    EXPECT_EQ(list.windowTitle(), QStringLiteral("選手一覧"));
    QStringList heads;
    for (int column = 0; column < list.Model->columnCount(); ++column) {
        heads << list.Model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    EXPECT_EQ(heads, (QStringList{"名前", "タイプ", "ミ", "パ", "走", "守", "計"}));
    EXPECT_EQ(Column(0), (QStringList{"Ann", "Bob", "Cid", "Ann"}));
    EXPECT_EQ(Row(0), (QStringList{"Ann", "アベレージヒッター", "40", "30", "50", "20", "140"}));
    EXPECT_EQ(Row(1)[1], QStringLiteral("スピードスター"));
    // A hand-edited line shows what it holds; what does not read counts 0 in the total.
    EXPECT_EQ(Row(2), (QStringList{"Cid", "7", "x", "5", "5", "5", "15"}));
}

TEST_F(PlayerListTest, ClickingAHeadSortsNumbersAsNumbersAndAgainReverses) {
    PlayerListWindow& list = OpenList();
    ClickHead(2);  // ミ: 9 before 40 before 100, then the text
    EXPECT_EQ(Column(2), (QStringList{"9", "40", "100", "x"}));
    ClickHead(2);
    EXPECT_EQ(Column(2), (QStringList{"x", "100", "40", "9"}));
    ClickHead(6);
    EXPECT_EQ(Column(6), (QStringList{"15", "130", "140", "180"}));
    // The order is only a view: the roster keeps its lines where they were.
    EXPECT_EQ(form_->RosterList()->Line(0), "Ann=1 40 30 50 20");
    EXPECT_EQ(list.Table->horizontalHeader()->sortIndicatorSection(), 6);
}

TEST_F(PlayerListTest, TheFilterNarrowsAsTypedIncludingInputMethodText) {
    WriteFile(RosterPath(),
              kRoster + Sjis(QStringLiteral("山田太郎=1 1 1 1 1\r\n太田=2 2 2 2 2\r\n")));
    Open();
    PlayerListWindow& list = OpenList();
    QTest::keyClicks(list.Filter, QStringLiteral("A"));
    EXPECT_EQ(Column(0), (QStringList{"Ann", "Ann"}));
    QTest::keyClick(list.Filter, Qt::Key_Backspace);
    EXPECT_EQ(list.Model->rowCount(), 6);
    TypeInto(list.Filter, QStringLiteral("太"));  // committed by the input method
    EXPECT_EQ(Column(0), (QStringList{"山田太郎", "太田"}));
    TypeInto(list.Filter, QStringLiteral("郎"));
    EXPECT_EQ(Column(0), (QStringList{"山田太郎"}));
    // A character no name can hold finds nothing, rather than every name holding "?".
    list.Filter->setText(QStringLiteral("\U0001F600"));
    EXPECT_EQ(list.Model->rowCount(), 0);
}

// Backspace widens the filter again: names that hold the shorter part come back, not only the
// rows the longer part kept.
TEST_F(PlayerListTest, BackspaceToAShorterPartBringsBackTheNamesHoldingIt) {
    WriteFile(RosterPath(), kRoster + "Al=1 1 1 1 1\r\n");
    Open();
    PlayerListWindow& list = OpenList();
    QTest::keyClicks(list.Filter, QStringLiteral("An"));
    EXPECT_EQ(Column(0), (QStringList{"Ann", "Ann"}));
    QTest::keyClick(list.Filter, Qt::Key_Backspace);
    EXPECT_EQ(list.Filter->text(), QStringLiteral("A"));
    EXPECT_EQ(Column(0), (QStringList{"Ann", "Ann", "Al"}));
}

TEST_F(PlayerListTest, AStoredPlayerTheFilterDoesNotKeepAddsNoRow) {
    PlayerListWindow& list = OpenList();
    QTest::keyClicks(list.Filter, QStringLiteral("A"));
    Type(form_->Edit8, QStringLiteral("Dan"));
    ClickCalculate();
    ASSERT_TRUE(form_->RosterList()->Find("Dan"));
    EXPECT_EQ(Column(0), (QStringList{"Ann", "Ann"}));
    Type(form_->Edit8, QStringLiteral("Ava"));
    ClickCalculate();
    EXPECT_EQ(Column(0), (QStringList{"Ann", "Ann", "Ava"}));
}

// Sorting moves the rows; the selection and the current row move with their players.
TEST_F(PlayerListTest, SortingKeepsTheSelectionOnTheSamePlayers) {
    PlayerListWindow& list = OpenList();
    QTableView* table = list.Table;
    GoToRow(1);                                                   // Bob
    table->selectionModel()->select(table->model()->index(2, 0),  // and Cid
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ClickHead(2);  // ミ: Bob 9, Ann 40, Ann 100, Cid x
    ASSERT_EQ(Column(0), (QStringList{"Bob", "Ann", "Ann", "Cid"}));
    EXPECT_EQ(table->currentIndex().row(), 0);
    QList<int> rows;
    for (const QModelIndex& index : table->selectionModel()->selectedRows()) {
        rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (QList<int>{0, 3}));
}

TEST_F(PlayerListTest, EnterRecallsTheRowsOwnLineEvenWhenAnEarlierLineHasItsName) {
    PlayerListWindow& list = OpenList();
    GoToRow(3);  // the second Ann
    QTest::keyClick(list.Table, Qt::Key_Return);
    EXPECT_EQ(form_->RadioGroup1->ItemIndex(), 1);
    EXPECT_EQ(form_->Edit4->text(), QStringLiteral("100"));
    EXPECT_EQ(form_->Edit7->text(), QStringLiteral("10"));
    EXPECT_EQ(form_->Edit00->text(), QStringLiteral("130"));
    EXPECT_EQ(form_->ComboBox1->currentText(), QStringLiteral("Ann"));
    EXPECT_EQ(form_->Edit8->text(), QStringLiteral("保存用選手名（任意）"));
}

TEST_F(PlayerListTest, DoubleClickRecallsTheRowAfterSorting) {
    PlayerListWindow& list = OpenList();
    ClickHead(3);  // パ: 5, 10, 30, 70
    const QTableView* table = list.Table;
    const QRect cell = table->visualRect(table->model()->index(0, 0));
    // A double click is a click, then a second press that the system reports as double.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(form_->Edit5->text(), QStringLiteral("5"));
    EXPECT_EQ(form_->Edit4->text(), QStringLiteral("x"));
    EXPECT_EQ(form_->ComboBox1->currentText(), QStringLiteral("Cid"));
}

TEST_F(PlayerListTest, FollowsAStoreAnOverwriteAndADeletionElsewhere) {
    OpenList();
    ClickHead(2);  // sorted by ミ: a new row goes to its place, not the end
    Type(form_->Edit4, QStringLiteral("50"));
    Type(form_->Edit8, QStringLiteral("Dan"));
    ClickCalculate();
    EXPECT_EQ(Column(0), (QStringList{"Bob", "Ann", "Dan", "Ann", "Cid"}));

    // The selector's overwrite of Bob (meet 9 becomes 1000) moves Bob's row.
    TypeInto(form_->ComboBox1->lineEdit(), QStringLiteral("Bob"));
    Type(form_->Edit4, QStringLiteral("1000"));
    form_->OverwriteLine(*form_->RosterList()->Find("Bob"), "Bob");
    EXPECT_EQ(Column(0), (QStringList{"Ann", "Dan", "Ann", "Bob", "Cid"}));
    EXPECT_EQ(Row(3)[2], QStringLiteral("1000"));

    dialogs_->Expect(QStringLiteral("はい"));
    ASSERT_TRUE(form_->DeletePlayers({0}, form_.get()));  // the first Ann, from elsewhere
    EXPECT_EQ(Column(0), (QStringList{"Dan", "Ann", "Bob", "Cid"}));
    EXPECT_EQ(Column(2), (QStringList{"50", "100", "1000", "x"}));
}

TEST_F(PlayerListTest, TableAndFilterAreNamedForScreenReaders) {
    PlayerListWindow& list = OpenList();
    EXPECT_EQ(list.Filter->accessibleName(), QStringLiteral("名前で絞り込み"));
    EXPECT_EQ(list.Table->accessibleName(), QStringLiteral("選手一覧"));
    EXPECT_EQ(list.Model->headerData(2, Qt::Horizontal, Qt::AccessibleTextRole).toString(),
              QStringLiteral("ミ"));
    // The filter first; Down goes into the rows, Tab leaves the table.
    list.Filter->setFocus();
    QTest::keyClick(list.Filter, Qt::Key_Down);
    EXPECT_TRUE(list.Table->hasFocus());
    EXPECT_EQ(list.Table->currentIndex().row(), 0);
    EXPECT_FALSE(list.Table->tabKeyNavigation());
}

// Escape closes the list wherever its focus is, and the list is a window to a screen reader
// (a frame named by its title), not a filler.
TEST_F(PlayerListTest, EscapeClosesTheListAndTheListIsAFrame) {
    PlayerListWindow& list = OpenList();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("選手一覧"));
    const std::pair<const char*, QWidget*> places[] = {
        {"filter", list.Filter}, {"rows", list.Table}, {"export button", list.ExportButton}};
    for (const auto& [place, focus] : places) {
        SCOPED_TRACE(place);
        OpenList();
        QApplication::setActiveWindow(&list);
        list.Filter->setText(QStringLiteral("A"));
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_FALSE(list.isVisible());
    }
}

TEST_F(PlayerListTest, ReopensWhereAndAsLargeAsItWasLeftFromItsOwnSection) {
    PlayerListWindow* list = &OpenList();
    list->move(120, 90);
    list->resize(610, 420);
    list->close();
    const std::string settings = ReadFile(SettingsPath());
    EXPECT_NE(settings.find("[PlayerList]\r\nLeft=" + std::to_string(list->x()) + "\r\nTop=" +
                            std::to_string(list->y()) + "\r\nWidth=610\r\nHeight=420\r\n"),
              std::string::npos)
        << settings;
    const QPoint place = list->pos();
    Reopen();
    list = &OpenList();
    EXPECT_EQ(list->pos(), place);
    EXPECT_EQ(list->size(), QSize(610, 420));
    // The main window's keys are still its own.
    EXPECT_NE(ReadFile(SettingsPath()).find("[Main]\r\n"), std::string::npos);
}

TEST_F(PlayerListTest, AnOpenListIsKeptByTheClose) {
    PlayerListWindow* list = &OpenList();
    list->resize(500, 300);
    ASSERT_TRUE(Close());
    EXPECT_NE(ReadFile(SettingsPath()).find("[PlayerList]"), std::string::npos);
    EXPECT_NE(ReadFile(SettingsPath()).find("Width=500\r\nHeight=300\r\n"), std::string::npos);
}

// --- Delete and overwrite ---------------------------------------------------------------------

TEST_F(PlayerListTest, DeleteKeyRemovesTheSelectedRowsAfterOneQuestionNamingHowMany) {
    PlayerListWindow& list = OpenList();
    ClickHead(2);  // Bob 9, Ann 40, Ann 100, Cid x
    GoToRow(0);
    list.Table->selectionModel()->select(list.Model->index(0, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.Table->selectionModel()->select(list.Model->index(2, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.Table->selectionModel()->select(list.Model->index(3, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    dialogs_->Expect(QStringLiteral("はい"));
    QTest::keyClick(list.Table, Qt::Key_Delete);
    ASSERT_EQ(dialogs_->Seen().size(), 1u);
    EXPECT_EQ(dialogs_->Seen()[0].text, QStringLiteral("選んだ 3 人の選手を名簿から削除しますか?"));
    EXPECT_EQ(dialogs_->Seen()[0].defaultButton, QStringLiteral("いいえ(&N)"));
    EXPECT_EQ(Column(0), (QStringList{"Ann"}));
    EXPECT_EQ(Column(2), (QStringList{"40"}));
    // The selector lists what is left, and the file receives it at close.
    EXPECT_EQ(form_->ComboBox1->count(), 1);
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()), "Ann=1 40 30 50 20\r\nfree text\r\n");
}

// Several rows go at once. The selector keeps what it shows: its entry, now further up, when
// that player stays; its text on no entry when that player goes. The rows left read their
// lines, which moved up.
TEST_F(PlayerListTest, DeletingSeveralRowsKeepsTheSelectorsPlayerAndTheRowsLeft) {
    PlayerListWindow& list = OpenList();
    form_->ComboBox1->setCurrentIndex(3);  // the second Ann, line 4
    list.Table->selectionModel()->select(list.Model->index(0, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.Table->selectionModel()->select(list.Model->index(1, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    dialogs_->Expect(QStringLiteral("はい"));
    QTest::keyClick(list.Table, Qt::Key_Delete);  // the first Ann and Bob
    EXPECT_EQ(Column(0), (QStringList{"Cid", "Ann"}));
    EXPECT_EQ(Row(1), (QStringList{"Ann", "スラッガー", "100", "10", "10", "10", "130"}));
    EXPECT_EQ(form_->ComboBox1->currentIndex(), 1);
    EXPECT_EQ(form_->ComboBox1->currentText(), QStringLiteral("Ann"));
    EXPECT_EQ(form_->ComboBox1->count(), 2);

    form_->ComboBox1->setCurrentIndex(0);  // Cid, which goes now
    list.Table->selectAll();
    dialogs_->Expect(QStringLiteral("はい"));
    QTest::keyClick(list.Table, Qt::Key_Delete);
    EXPECT_EQ(list.Model->rowCount(), 0);
    EXPECT_EQ(form_->ComboBox1->count(), 0);
    EXPECT_EQ(form_->ComboBox1->currentIndex(), -1);
    EXPECT_EQ(form_->ComboBox1->currentText(), QStringLiteral("Cid"));
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()), "free text\r\n");
}

TEST_F(PlayerListTest, AnsweringNoKeepsEveryRow) {
    PlayerListWindow& list = OpenList();
    GoToRow(1);
    dialogs_->Expect(QStringLiteral("いいえ"));
    QTest::keyClick(list.Table, Qt::Key_Delete);
    ASSERT_EQ(dialogs_->Seen().size(), 1u);
    EXPECT_EQ(dialogs_->Seen()[0].text, QStringLiteral("「Bob」を名簿から削除しますか?"));
    EXPECT_EQ(list.Model->rowCount(), 4);
    EXPECT_EQ(form_->RosterList()->Count(), 5u);
}

TEST_F(PlayerListTest, ContextMenuOverwritesTheRowsOwnLineWithTheWindowsValues) {
    PlayerListWindow& list = OpenList();
    form_->RadioGroup1->SetItemIndex(4);
    Type(form_->Edit4, QStringLiteral("7"));
    Type(form_->Edit5, QStringLiteral("-3"));  // cleaned to 0, as a store cleans it
    GoToRow(3);                                // the second Ann
    QTest::keyClick(list.Table, Qt::Key_Menu);
    QMenu* menu = ShownPopupMenu();
    ASSERT_NE(menu, nullptr);
    QStringList captions;
    for (const QAction* action : menu->actions()) {
        captions << action->text();
    }
    EXPECT_EQ(captions, (QStringList{"呼び出す(&R)", "選手を削除(&D)", "能力を上書き保存(&U)",
                                     "比較(&K)", "並べ替え(&O)", "", "元に戻す(&Z)",
                                     "やり直す(&Y)"}));
    QTest::keyClick(menu, Qt::Key_U);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_EQ(form_->RosterList()->Line(4), "Ann=5 7 0 0 0");
    EXPECT_EQ(form_->RosterList()->Line(0), "Ann=1 40 30 50 20");
    EXPECT_EQ(Row(3), (QStringList{"Ann", "投手", "7", "0", "0", "0", "7"}));
}

}  // namespace
}  // namespace tolvek::testing

namespace tolvek::testing {
namespace {

// An overwrite from the list's menu, sorted or not: the current row and the selection stay on
// the player overwritten, wherever its row goes, so that Enter and Delete act on it afterwards.
struct RowCommandCase : test_support::NamedCase<RowCommandCase> {
    int head;           // the head clicked first; -1 for file order
    int row;            // the row overwritten
    QString meet;       // its new meet
    QString player;     // its player
    int rowAfterwards;  // where its row is then
};

class PlayerListRowCommandTest : public PlayerListTest,
                                 public ::testing::WithParamInterface<RowCommandCase> {};

TEST_P(PlayerListRowCommandTest, OverwriteKeepsTheCurrentRowAndSelectionOnThePlayer) {
    const RowCommandCase& c = GetParam();
    PlayerListWindow& list = OpenList();
    if (c.head >= 0) {
        ClickHead(c.head);
    }
    Type(form_->Edit4, c.meet);
    GoToRow(c.row);
    ASSERT_EQ(Row(c.row)[0], c.player);
    QTest::keyClick(list.Table, Qt::Key_Menu);
    QMenu* menu = ShownPopupMenu();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_U);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));

    const QModelIndex current = list.Table->currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(current.row(), c.rowAfterwards);
    EXPECT_EQ(Row(current.row())[0], c.player);
    EXPECT_EQ(Row(current.row())[2], c.meet);
    const QModelIndexList selected = list.Table->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), c.rowAfterwards);
    // Enter recalls the player just overwritten.
    Type(form_->Edit4, QStringLiteral("555"));
    QTest::keyClick(list.Table, Qt::Key_Return);
    EXPECT_EQ(form_->Edit4->text(), c.meet);
    EXPECT_EQ(form_->ComboBox1->currentText(), c.player);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerListRowCommandTest,
    ::testing::Values(
        // The last row, in file order: taking it away once left the cursor on the row above.
        RowCommandCase{"file_order_last_row", -1, 3, QStringLiteral("60"), QStringLiteral("Ann"),
                       3},
        RowCommandCase{"file_order_first_row", -1, 0, QStringLiteral("60"), QStringLiteral("Ann"),
                       0},
        // Sorted by ミ (Bob 9, Ann 40, Ann 100, Cid x): Bob moves down, or stays.
        RowCommandCase{"sorted_moves_down", 2, 0, QStringLiteral("200"), QStringLiteral("Bob"), 2},
        RowCommandCase{"sorted_moves_up", 2, 2, QStringLiteral("1"), QStringLiteral("Ann"), 0},
        RowCommandCase{"sorted_stays", 2, 1, QStringLiteral("41"), QStringLiteral("Ann"), 1}),
    test_support::RowName());

}  // namespace
}  // namespace tolvek::testing
