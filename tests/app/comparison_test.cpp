// The comparison of players on the real window: opened from the player list with the selected
// players, its table, the picture on the clipboard and in PNG and SVG files, following the
// roster, and the main window's calculated result added to it.

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTableWidget>
#include <QtTest/QTest>
#include <set>

#include "app/comparison_chart.h"
#include "app/comparison_window.h"
#include "app/controls.h"
#include "app/player_list_window.h"
#include "form_fixture.h"
#include "support/cases.h"

namespace tolvek::testing {
namespace {

// Ann, Bob, a line that names no player, Cid (whose meet does not read and whose run is
// negative), Dee.
const std::string kRoster =
    "Ann=1 40 30 50 20\r\nBob=3 9 70 100 1\r\nfree text\r\nCid=2 x 5 -5 5\r\nDee=4 60 60 150 "
    "60\r\n";

// Head line of the table as text. Columns are parted by tabs and each line ends in a bare \n,
// unlike the roster's \r\n. Expected texts are built as this line plus one line per player.
const QString kHeads = QStringLiteral("名前\tタイプ\tミ\tパ\t走\t守\t計\n");

// Opens the player list on a roster written for the test, selects players and checks the
// comparison window that results. The usual path is OpenList, then Compare, then a look at the
// chart, the table or the written files. The form hands out both windows, so the list and the
// comparison stay reachable through form_ during a test. List rows count players only: the
// roster's free text has no row, which makes Ann 0, Bob 1, Cid 2 and Dee 3.
class ComparisonTest : public FormTest {
protected:
    // The roster is written before the window opens, so that the program finds it when it starts.
    // The checks in these helpers are EXPECT, not ASSERT, because ASSERT can only be used in
    // functions that return void.
    PlayerListWindow& OpenList(const std::string& roster = kRoster) {
        WriteFile(RosterPath(), roster);
        Open();
        ChooseMenu(form_->ListL1);
        PlayerListWindow* list = form_->PlayerList();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(list));
        return *list;
    }

    // Selects rows `rows` of the list and presses Ctrl+Enter in its table.
    ComparisonWindow* Compare(PlayerListWindow& list, std::initializer_list<int> rows) {
        // Clearing first makes `rows` the whole selection, whatever an earlier step left selected.
        list.Table->setFocus();
        list.Table->clearSelection();
        for (const int row : rows) {
            // Select adds to what is already selected, so the loop can build up several rows; Rows
            // widens the single cell to its full row.
            list.Table->selectionModel()->select(
                list.Model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        QTest::keyClick(list.Table, Qt::Key_Return, Qt::ControlModifier);
        // May be null when no comparison was opened. The failure is recorded here, and callers
        // that use the result check it again before they go on.
        ComparisonWindow* comparison = form_->Comparison();
        EXPECT_NE(comparison, nullptr);
        if (comparison != nullptr) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(comparison));
        }
        return comparison;
    }

    // Reads the names from the chart, not the table, so tests that also check the table's text or
    // row count cover both views of the same players.
    static QStringList Names(const ComparisonWindow& comparison) {
        QStringList names;
        for (const ChartEntry& entry : comparison.Chart->Players()) {
            names << entry.name;
        }
        return names;
    }
};

// Cid shows how odd values are treated. The unreadable x is marked and left out of the total,
// while -5 is drawn as 0 but still added as written: 5 - 5 + 5 = 5. Counting it as 0 would give
// 10. The note stays hidden because three players are within the limit.
TEST_F(ComparisonTest, CtrlEnterComparesTheSelectedPlayersInTheirShownOrder) {
    PlayerListWindow& list = OpenList();
    ComparisonWindow* comparison = Compare(list, {0, 2, 3});
    ASSERT_NE(comparison, nullptr);
    EXPECT_EQ(Names(*comparison), (QStringList{"Ann", "Cid", "Dee"}));
    EXPECT_EQ(
        comparison->TableText(),
        kHeads + QStringLiteral("Ann\tアベレージヒッター\t40\t30\t50\t20\t140\n"
                                "Cid\tスラッガー\tx (読めません)\t5\t-5 (0 として描画)\t5\t5\n"
                                "Dee\t守備職人\t60\t60\t150\t60\t330\n"));
    EXPECT_FALSE(comparison->Note->isVisible());
    EXPECT_TRUE(comparison->isActiveWindow());
}

TEST_F(ComparisonTest, TheButtonAndTheContextMenuCompareTheCurrentRowWhenNoneIsSelected) {
    PlayerListWindow& list = OpenList();
    list.Table->setFocus();
    list.Table->setCurrentIndex(list.Model->index(1, 0));
    // Making a row current can select it as well. Clearing the selection keeps the current row,
    // which leaves exactly the case under test: a current row with nothing selected.
    list.Table->clearSelection();
    QTest::keyClick(list.Table, Qt::Key_K, Qt::AltModifier);  // the button's letter
    // A button's letter presses it as a click would, after showing it pressed for a moment.
    EXPECT_TRUE(QTest::qWaitFor([this] { return form_->Comparison() != nullptr; }));
    ASSERT_NE(form_->Comparison(), nullptr);
    EXPECT_EQ(Names(*form_->Comparison()), (QStringList{"Bob"}));

    // The comparison took over as the active window when it opened, so the list has to be active
    // again before it is sent keys.
    list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    list.Table->setCurrentIndex(list.Model->index(3, 0));
    list.Table->clearSelection();
    QTest::keyClick(list.Table, Qt::Key_Menu);
    QMenu* menu = ShownPopupMenu();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_K);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    // The open comparison now holds Dee alone: a new comparison from the list replaces the players
    // instead of adding to Bob.
    EXPECT_EQ(Names(*form_->Comparison()), (QStringList{"Dee"}));
}

// Eight selected players are cut to the first six in list order, and the note must name both
// numbers.
TEST_F(ComparisonTest, MoreThanSixSelectedShowsTheFirstSixAndSaysSo) {
    std::string roster;
    for (int i = 1; i <= 8; ++i) {
        roster += "P" + std::to_string(i) + "=1 " + std::to_string(i) + " 2 3 4\r\n";
    }
    PlayerListWindow& list = OpenList(roster);
    ComparisonWindow* comparison = Compare(list, {0, 1, 2, 3, 4, 5, 6, 7});
    ASSERT_NE(comparison, nullptr);
    EXPECT_EQ(Names(*comparison), (QStringList{"P1", "P2", "P3", "P4", "P5", "P6"}));
    EXPECT_EQ(comparison->Table->rowCount(), 6);
    EXPECT_TRUE(comparison->Note->isVisible());
    EXPECT_EQ(comparison->Note->text(),
              QStringLiteral("8 人を選んでいます。比較できるのは 6 人までなので、最初の 6 "
                             "人を表示しています。"));
}

// Checks that compared players are followed when their lines move. Deleting Ann shifts the list to
// Bob 0, Cid 1, Dee 2, so Dee, compared as row 3, must afterwards be found at row 2.
TEST_F(ComparisonTest, FollowsADeleteAndAnOverwriteInTheRoster) {
    PlayerListWindow& list = OpenList();
    ComparisonWindow* comparison = Compare(list, {0, 1, 3});  // Ann, Bob, Dee
    ASSERT_NE(comparison, nullptr);
    list.activateWindow();
    list.Table->setFocus();
    list.Table->clearSelection();
    list.Table->setCurrentIndex(list.Model->index(0, 0));
    // The answer is registered before the key press, because the dialog is opened and answered
    // while keyClick is still running; the next line already checks the result.
    dialogs_->Expect(QStringLiteral("はい"));
    QTest::keyClick(list.Table, Qt::Key_Delete);  // Ann
    EXPECT_EQ(Names(*comparison), (QStringList{"Bob", "Dee"}));
    EXPECT_EQ(comparison->Table->rowCount(), 2);

    // Dee's line moved up by one: the overwrite of its new line must reach its row.
    form_->RadioGroup1->SetItemIndex(1);
    // Only this ability is filled in, so the overwritten line reads 77, 0, 0, 0 with a total of
    // 77, and type index 1 shows as スラッガー.
    Type(form_->Edit4, QStringLiteral("77"));
    list.Table->setCurrentIndex(list.Model->index(2, 0));
    // Guards the step that follows: if the rows had not moved up as assumed, the overwrite would
    // hit another player and the later comparison would mislead.
    ASSERT_EQ(list.Model->index(2, 0).data().toString(), QStringLiteral("Dee"));
    QTest::keyClick(list.Table, Qt::Key_Menu);
    QMenu* menu = ShownPopupMenu();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_U);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_EQ(comparison->TableText(),
              kHeads + QStringLiteral("Bob\tスピードスター\t9\t70\t100\t1\t180\n"
                                      "Dee\tスラッガー\t77\t0\t0\t0\t77\n"));
}

// A file of players read in changes the roster at once: each compared player is found again by
// its name and shows what the file gave it.
TEST_F(ComparisonTest, FollowsPlayersOverwrittenByAFileReadIn) {
    // Zed comes first in the file but was not compared, so he must not appear. Ann keeps her place
    // and takes the file's values, with a total of 1 + 2 + 3 + 4 = 10, and Bob, whom the file does
    // not mention, stays as he was.
    PlayerListWindow& list = OpenList();
    ComparisonWindow* comparison = Compare(list, {0, 1});  // Ann, Bob
    ASSERT_NE(comparison, nullptr);
    const QString path = dir_.filePath(QStringLiteral("players.csv"));
    WriteFile(path.toStdString(), Sjis(QStringLiteral("名前,タイプ,ミ,パ,走,守\r\nZed,1,3,3,3,3\r\n"
                                                      "Ann,5,1,2,3,4\r\n")));
    dialogs_->Expect(QStringLiteral("上書きする"));
    dialogs_->Expect(QStringLiteral("OK"));
    list.ReadCsv(path);
    // Both expected dialogs, the question about overwriting and the closing message, must really
    // have appeared.
    EXPECT_EQ(dialogs_->PendingExpectations(), 0);
    EXPECT_EQ(comparison->TableText(),
              kHeads + QStringLiteral("Ann\t投手\t1\t2\t3\t4\t10\n"
                                      "Bob\tスピードスター\t9\t70\t100\t1\t180\n"));
}

// The result is captured when it is calculated, not when it is added. The test therefore changes a
// count and the type in between and expects the added row to show the earlier state.
TEST_F(ComparisonTest, TheCalculatedResultIsAddedUnderTheNameBoxsNameOrAsTheResult) {
    PlayerListWindow& list = OpenList();
    Compare(list, {1});
    form_->activateWindow();
    // Nothing has been calculated yet, so there is no result to add and the menu item must be
    // disabled.
    EXPECT_FALSE(form_->findChild<QAction*>(QStringLiteral("CompareK1"))->isEnabled());
    form_->RadioGroup1->SetItemIndex(0);
    Type(form_->Edit1, QStringLiteral("1"));
    Type(form_->Edit4, QStringLiteral("10"));
    Type(form_->Edit8, QStringLiteral("Eve"));
    ClickCalculate();
    // What follows the calculation does not count.
    Type(form_->Edit1, QStringLiteral("0"));
    form_->RadioGroup1->SetItemIndex(3);

    form_->Memo1->setFocus();
    QTest::keyClick(form_->Memo1, Qt::Key_Menu);
    QMenu* menu = ShownPopupMenu();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_K);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    ComparisonWindow* comparison = form_->Comparison();
    ASSERT_NE(comparison, nullptr);
    // Bob is row 0 and the result is appended as row 1. The count is asserted because the item
    // lookups below are dereferenced and need that row to exist.
    ASSERT_EQ(comparison->Table->rowCount(), 2);
    EXPECT_EQ(comparison->Table->item(1, 0)->text(), QStringLiteral("Eve"));
    EXPECT_EQ(comparison->Table->item(1, 1)->text(), QStringLiteral("アベレージヒッター"));
    // The report's new abilities, as 計算 wrote them.
    const QString report = MemoText();
    // Columns 2 to 5 hold the four abilities, after the name and the type.
    for (int axis = 0; axis < 4; ++axis) {
        EXPECT_TRUE(report.contains(comparison->Table->item(1, 2 + axis)->text()));
    }
    // The current value was 10 and the count of 1 gives a gain, so a plain 10 would mean that the
    // old ability was added instead of the new one.
    EXPECT_NE(comparison->Table->item(1, 2)->text(), QStringLiteral("10"));

    form_->ComboBox1->SetText("");
    ClickCalculate();
    form_->AddResultToComparison();
    // The second result goes behind Bob and Eve as row 2, under the fixed text 計算結果 in place of a
    // name.
    ASSERT_EQ(comparison->Table->rowCount(), 3);
    EXPECT_EQ(comparison->Table->item(2, 0)->text(), QStringLiteral("計算結果"));
}

TEST_F(ComparisonTest, AResultAddedToAFullComparisonIsRefusedAndSaidSo) {
    std::string roster;
    for (int i = 1; i <= 6; ++i) {
        roster += "P" + std::to_string(i) + "=1 1 2 3 4\r\n";
    }
    PlayerListWindow& list = OpenList(roster);
    ComparisonWindow* comparison = Compare(list, {0, 1, 2, 3, 4, 5});
    ASSERT_NE(comparison, nullptr);
    // A calculation has to come first: without a result the test would not reach the limit of six.
    ClickCalculate();
    dialogs_->Expect(QStringLiteral("OK"));
    form_->AddResultToComparison();
    EXPECT_EQ(dialogs_->PendingExpectations(), 0);
    // Asserted, so that reading the first seen dialog below cannot run past an empty list.
    ASSERT_EQ(dialogs_->Seen().size(), 1u);
    EXPECT_EQ(dialogs_->Seen()[0].text, QStringLiteral("比較できるのは 6 人までです。"));
    EXPECT_EQ(comparison->Table->rowCount(), 6);
}

// Every player's colour is drawn: the picture holds pixels of exactly each one.
TEST_F(ComparisonTest, ThePictureShowsEachPlayerInItsOwnColour) {
    // The first ability runs from 10 to 60 while the other three are the same for all players.
    // Identical outlines would lie on top of each other and could hide the colours drawn first.
    std::string roster;
    for (int i = 1; i <= 6; ++i) {
        roster += "P" + std::to_string(i) + "=1 " + std::to_string(10 * i) + " 50 60 70\r\n";
    }
    PlayerListWindow& list = OpenList(roster);
    ComparisonWindow* comparison = Compare(list, {0, 1, 2, 3, 4, 5});
    ASSERT_NE(comparison, nullptr);
    const QImage picture = comparison->Picture(1).convertToFormat(QImage::Format_RGB32);
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // The mask drops the alpha byte. ColourOf below is masked in the same way, so that
            // only red, green and blue are compared.
            colours.insert(picture.pixel(x, y) & 0xFFFFFF);
        }
    }
    std::set<QRgb> players;
    for (std::size_t i = 0; i < 6; ++i) {
        const QRgb colour = ComparisonChart::ColourOf(i).rgb() & 0xFFFFFF;
        players.insert(colour);
        EXPECT_TRUE(colours.count(colour)) << "player " << i;
    }
    // A set keeps equal colours once. Without this check, two players sharing one colour would
    // still pass the loop above.
    EXPECT_EQ(players.size(), 6u);
}

TEST_F(ComparisonTest, CtrlCCopiesThePictureAndTheTableAsText) {
    PlayerListWindow& list = OpenList();
    ComparisonWindow* comparison = Compare(list, {0, 1});
    ASSERT_NE(comparison, nullptr);
    // Emptied first, so that nothing left on the clipboard from earlier can satisfy the checks.
    QApplication::clipboard()->clear();
    comparison->Table->setFocus();
    QTest::keyClick(comparison->Table, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), comparison->TableText());
    EXPECT_TRUE(copied->text().startsWith(kHeads + QStringLiteral("Ann\t")));
    const QImage image = qvariant_cast<QImage>(copied->imageData());
    // The copied picture has the chart's own size, which means a scale of 1.
    EXPECT_EQ(image.size(), comparison->Chart->size());
}

// Counts the places where the pattern matches. The cast is there because Qt's count may return a
// type wider than int.
int Count(const QString& text, const QString& pattern) {
    return static_cast<int>(text.count(QRegularExpression(pattern)));
}

// The PNG and SVG files read back at the chart's size or twice it; the SVG holds one outline
// per player, in the player's colour.
struct ImageCase : test_support::NamedCase<ImageCase> {
    ChartImageFormat format;
    // Factor applied to the chart's width and height alike; a chart of 400 by 300 at 2 would be
    // written as 800 by 600.
    int scale;
};

class ComparisonImageTest : public ComparisonTest,
                            public ::testing::WithParamInterface<ImageCase> {};

// Cid is left out, so all three players have four readable values. For PNG only the size is
// checked and the test ends early; the checks on the text that follow make sense for SVG alone.
TEST_P(ComparisonImageTest, IsWrittenAtItsSizeWithOneOutlinePerPlayer) {
    PlayerListWindow& list = OpenList();
    ComparisonWindow* comparison = Compare(list, {0, 1, 3});
    ASSERT_NE(comparison, nullptr);
    const bool svg = GetParam().format == ChartImageFormat::Svg;
    const QString path =
        dir_.filePath(svg ? QStringLiteral("比較.svg") : QStringLiteral("比較.png"));
    // Asserted, because every later step reads the written file back.
    ASSERT_TRUE(comparison->WriteImage(path, GetParam().format, GetParam().scale));
    const QSize expected = comparison->Chart->size() * GetParam().scale;
    if (!svg) {
        const QImage image(path);
        EXPECT_EQ(image.size(), expected);
        return;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Its size is given in millimetres, at the generator's 72 dots per inch.
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("<svg width=\"([0-9.]+)mm\" height=\"([0-9.]+)mm\""))
            .match(text);
    ASSERT_TRUE(size.hasMatch());
    // Turns millimetres into dots: an inch is 25.4 mm, so 254 mm are 254 * 72 / 25.4 = 720 dots.
    // The tolerance of half a dot absorbs the rounding of the printed decimals.
    EXPECT_NEAR(size.captured(1).toDouble() * 72 / 25.4, expected.width(), 0.5);
    EXPECT_NEAR(size.captured(2).toDouble() * 72 / 25.4, expected.height(), 0.5);
    // The viewBox carries the scaled size as well, in whole dots, so at scale 2 it must be doubled
    // together with the millimetres.
    EXPECT_TRUE(text.contains(
        QStringLiteral("viewBox=\"0 0 %1 %2\"").arg(expected.width()).arg(expected.height())));
    for (std::size_t i = 0; i < 3; ++i) {
        // The [^>]* parts keep the match inside one opening tag, and the shape has to follow its
        // group directly. Exactly one match per colour is wanted: 0 means a missing outline, 2 a
        // repeated one. The group's line width reads 2 at both scales.
        const QString colour = ComparisonChart::ColourOf(i).name();
        // The outline: a polygon (a polyline when only two values read) in a group of the
        // player's colour and line width.
        EXPECT_EQ(Count(text, QStringLiteral("<g [^>]*stroke=\"%1\"[^>]*stroke-width=\"2\"[^>]*>"
                                             "\\s*<(polygon|polyline)")
                                  .arg(colour)),
                  1)
            << colour.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ComparisonImageTest,
                         ::testing::Values(ImageCase{"Png", ChartImageFormat::Png, 1},
                                           ImageCase{"PngTwice", ChartImageFormat::Png, 2},
                                           ImageCase{"Svg", ChartImageFormat::Svg, 1},
                                           ImageCase{"SvgTwice", ChartImageFormat::Svg, 2}),
                         test_support::RowName());

// The failure is set on the replace operation for this very path. The write must then return
// false, show one message and leave nothing under the final name.
TEST_F(ComparisonTest, AFailedSaveIsReportedAndLeavesNoFile) {
    PlayerListWindow& list = OpenList();
    ComparisonWindow* comparison = Compare(list, {0});
    ASSERT_NE(comparison, nullptr);
    const QString path = dir_.filePath(QStringLiteral("chart.png"));
    FailOn(FileOperation::Replace, path.toStdString());
    dialogs_->Expect(QStringLiteral("OK"));
    EXPECT_FALSE(comparison->WriteImage(path, ChartImageFormat::Png, 1));
    EXPECT_EQ(dialogs_->PendingExpectations(), 0);
    EXPECT_FALSE(Exists(path.toStdString()));
}

TEST_F(ComparisonTest, KeysAloneReachTheChartAndTheTableAndEscapeCloses) {
    PlayerListWindow& list = OpenList();
    ComparisonWindow* comparison = Compare(list, {0, 1});
    ASSERT_NE(comparison, nullptr);
    // What assistive technology is given for the picture.
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(comparison->Chart);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->text(QAccessible::Name), QStringLiteral("能力の比較図"));
    const QString description = chart->text(QAccessible::Description);
    EXPECT_TRUE(description.startsWith(QStringLiteral("2 人のレーダーチャート")));
    EXPECT_TRUE(description.contains(QStringLiteral("Ann (アベレージヒッター)")));
    EXPECT_TRUE(description.contains(QStringLiteral("Bob (スピードスター)")));
    // The chart must accept the focus itself, and one Tab must lead from it to the table. Escape
    // is then sent to the table, which shows that it closes the window from there too.
    comparison->Chart->setFocus();
    QTest::keyClick(comparison->Chart, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), comparison->Table);
    QTest::keyClick(comparison->Table, Qt::Key_Escape);
    EXPECT_FALSE(comparison->isVisible());
}

}  // namespace
}  // namespace tolvek::testing
