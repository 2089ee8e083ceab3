// The calculate command on the real window: cleaning the boxes, the gains per type, the report
// and where it goes.

#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QtTest/QTest>

#include "app/controls.h"
#include "form_fixture.h"
#include "support/cases.h"

namespace tolvek::testing {
namespace {

class CalculateTest : public FormTest {
protected:
    void EnterCounts(const QString& bat, const QString& run, const QString& def) {
        Type(form_->Edit1, bat);
        Type(form_->Edit2, run);
        Type(form_->Edit3, def);
    }
    // Takes the values in the order in which the report prints them, so the arguments line up with
    // ミ, パ, 走, 守.
    void EnterAbilities(const QString& m, const QString& p, const QString& r, const QString& d) {
        Type(form_->Edit4, m);
        Type(form_->Edit5, p);
        Type(form_->Edit6, r);
        Type(form_->Edit7, d);
    }
    // Splitting text that ends in a line end leaves an empty last element. It is taken off and
    // checked here, so four report lines come back as four entries. An empty memo gives an empty
    // list. Callers read entries with value(), which yields an empty string past the end, so a
    // short report fails a comparison instead of stopping the program.
    QStringList ReportLines() const {
        QStringList lines = MemoText().split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.takeLast(), QString()) << "a report ends with a line end";
        return lines;
    }
};

TEST_F(CalculateTest, DefaultTemplateGivesTheFourLineReport) {
    Open();
    EnterCounts("10", "5", "3");
    ClickCalculate();
    EXPECT_EQ(MemoText(), QStringLiteral(" アベレージヒッター\r\n"
                                         "打 10, 走 5, 守 3\r\n"
                                         "ミ 92, パ 74, 走 74, 守 66\r\n"
                                         "ミ 92, パ 74, 走 74, 守 66\r\n"));
}

// The counts are those of the default report, whose gains are 92, 74, 74 and 66. The last line
// must therefore be 40 + 92 = 132, 30 + 74 = 104, 50 + 74 = 124 and 20 + 66 = 86.
TEST_F(CalculateTest, CurrentAbilitiesAreAddedToTheGains) {
    Open();
    EnterCounts("10", "5", "3");
    EnterAbilities("40", "30", "50", "20");
    ClickCalculate();
    EXPECT_EQ(ReportLines().value(3), QStringLiteral("ミ 132, パ 104, 走 124, 守 86"));
}

// One row per type. The index is the zero-based position in the radio group, so its key is the
// digit one higher: index 0 is Alt+1 and index 4 is Alt+5.
struct TypeCase : test_support::NamedCase<TypeCase> {
    int index;
    const char* typeName;
    const char* gains;
};

class CalculateTypeTest : public CalculateTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(CalculateTypeTest, GainsFollowTheChosenType) {
    Open();
    // Choose the type the way the user does: Alt and the digit of the caption.
    QTest::keyClick(form_.get(), static_cast<Qt::Key>(Qt::Key_1 + GetParam().index),
                    Qt::AltModifier);
    // A mnemonic clicks its button the way a mouse click looks: pressed, then released.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form_->RadioGroup1->ItemIndex() == GetParam().index; }));
    EnterCounts("10", "5", "3");
    ClickCalculate();
    const QStringList lines = ReportLines();
    EXPECT_EQ(lines.value(0), QStringLiteral(" ") + QString::fromUtf8(GetParam().typeName));
    EXPECT_EQ(lines.value(2), QString::fromUtf8(GetParam().gains));
    // With no current values to add, the line of new abilities must repeat the gains.
    EXPECT_EQ(lines.value(3), QString::fromUtf8(GetParam().gains)) << "all current values are 0";
}

// The counts are the same in all rows, so only the type moves the gains. The first four types each
// raise a different ability by 18, such as 74 to 92 or 66 to 84. The last one raises none and
// shows the plain values.
INSTANTIATE_TEST_SUITE_P(
    Types, CalculateTypeTest,
    ::testing::Values(TypeCase{"AverageHitter", 0, "アベレージヒッター",
                               "ミ 92, パ 74, 走 74, 守 66"},
                      TypeCase{"Slugger", 1, "スラッガー", "ミ 74, パ 92, 走 74, 守 66"},
                      TypeCase{"SpeedStar", 2, "スピードスター", "ミ 74, パ 74, 走 92, 守 66"},
                      TypeCase{"Fielder", 3, "守備職人", "ミ 74, パ 74, 走 74, 守 84"},
                      TypeCase{"Pitcher", 4, "投手", "ミ 74, パ 74, 走 74, 守 66"}),
    test_support::RowName());

// Report and box are expected separately because cleaning may accept an entry without rewriting
// it: 007 is reported as 7 but stays 007 in its box.
struct CleanCase : test_support::NamedCase<CleanCase> {
    const char* typed;
    const char* reported;  // what the report prints for the count
    const char* boxAfter;  // what the box shows afterwards
};

class CleaningTest : public CalculateTest, public ::testing::WithParamInterface<CleanCase> {};

// Only the first count box is typed into, so the other two counts must print as 0.
TEST_P(CleaningTest, CountBoxIsCleanedForTheReport) {
    Open();
    Type(form_->Edit1, QString::fromUtf8(GetParam().typed));
    ClickCalculate();
    EXPECT_EQ(ReportLines().value(1),
              QStringLiteral("打 %1, 走 0, 守 0").arg(QString::fromUtf8(GetParam().reported)));
    EXPECT_EQ(form_->Edit1->text(), QString::fromUtf8(GetParam().boxAfter));
    EXPECT_EQ(form_->Edit0->text(),
              QString::number(QString::fromUtf8(GetParam().reported).toInt() + 1))
        << "the count total follows the cleaned box";
}

// An accepted entry keeps its spelling, except that full-width digits become ordinary ones; a
// refused entry turns into 0 in the box as well. A blank is accepted before the number but not
// after it. $1F is read as hexadecimal, 1 * 16 + 15 = 31. 2147483648 is one more than a signed
// 32-bit integer can hold.
INSTANTIATE_TEST_SUITE_P(Entries, CleaningTest,
                         ::testing::Values(CleanCase{"Negative", "-5", "0", "0"},
                                           CleanCase{"Letters", "abc", "0", "0"},
                                           CleanCase{"Empty", "", "0", "0"},
                                           CleanCase{"LeadingZeros", "007", "7", "007"},
                                           CleanCase{"LeadingBlank", " 12", "12", " 12"},
                                           CleanCase{"TrailingBlank", "12 ", "0", "0"},
                                           CleanCase{"Hexadecimal", "$1F", "31", "$1F"},
                                           CleanCase{"FullWidthDigits", "１２", "12", "12"},
                                           CleanCase{"FullWidthLetter", "１ａ", "0", "0"},
                                           CleanCase{"OutOfRange", "2147483648", "0", "0"}),
                         test_support::RowName());

// No counts are entered, so the gains are 0 and the last line shows the cleaned abilities alone.
// Edit00 must show their sum after cleaning, 0 + 0 + 0 + 5 = 5; adding the typed -3 would give 2.
TEST_F(CalculateTest, NegativeCurrentAbilityIsCleanedToZero) {
    Open();
    EnterAbilities("-3", "x", "", "5");
    ClickCalculate();
    EXPECT_EQ(ReportLines().value(3), QStringLiteral("ミ 0, パ 0, 走 0, 守 5"));
    EXPECT_EQ(form_->Edit4->text(), QStringLiteral("0"));
    EXPECT_EQ(form_->Edit5->text(), QStringLiteral("0"));
    EXPECT_EQ(form_->Edit6->text(), QStringLiteral("0"));
    EXPECT_EQ(form_->Edit00->text(), QStringLiteral("5"));
}

TEST_F(CalculateTest, ButtonAndMenuGiveTheSameReport) {
    Open();
    EnterCounts("4", "2", "9");
    EnterAbilities("1", "2", "3", "4");
    ClickCalculate();
    const QString byButton = MemoText();
    ChooseMenu(form_->RunR1);
    // The doubled text proves two things: a report is appended instead of replacing the last one,
    // and calculating leaves the inputs as they were.
    EXPECT_EQ(MemoText(), byButton + byButton);
    QTest::keyClick(form_.get(), Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(MemoText(), byButton + byButton + byButton) << "Alt+R runs the menu item";
}

// The first report starts right behind the typed text, on the same line, because no line end is
// put in between. The caret must end up behind the last report with nothing selected.
TEST_F(CalculateTest, ReportFollowsWhatTheUserTypedAndShowsTheEnd) {
    Open();
    form_->Memo1->setFocus();
    TypeInto(form_->Memo1, QStringLiteral("メモ"));
    ClickCalculate();
    ClickCalculate();
    const QString one = QStringLiteral(
        " アベレージヒッター\r\n打 0, 走 0, 守 0\r\n"
        "ミ 0, パ 0, 走 0, 守 0\r\nミ 0, パ 0, 走 0, 守 0\r\n");
    EXPECT_EQ(MemoText(), QStringLiteral("メモ") + one + one);
    const QTextCursor caret = form_->Memo1->textCursor();
    EXPECT_FALSE(caret.hasSelection());
    EXPECT_TRUE(caret.atEnd());
}

// The name contains a blank itself, so the check includes the further blank that separates it from
// the type.
TEST_F(CalculateTest, ReportNameComesFromNameBoxThenSelector) {
    Open();
    Type(form_->Edit8, QStringLiteral("山田 太郎"));
    ClickCalculate();
    EXPECT_TRUE(ReportLines().value(0).startsWith(QStringLiteral("山田 太郎 ")));
}

TEST_F(CalculateTest, WithoutANameTheReportTakesTheSelectorsText) {
    Open();
    // A stored player recalled by typing its name into the selector.
    form_->ComboBox1->lineEdit()->selectAll();
    TypeInto(form_->ComboBox1->lineEdit(), QStringLiteral("朝霧ほの 3"));
    ASSERT_EQ(form_->Edit4->text(), QStringLiteral("80")) << "the player was recalled";
    ClickCalculate();
    // The type was never chosen here: 投手 shows that recalling the player set the type too.
    EXPECT_EQ(ReportLines().value(0), QStringLiteral("朝霧ほの 3 投手"));

    // Text that names no stored player is still the report's name.
    form_->ComboBox1->lineEdit()->selectAll();
    TypeInto(form_->ComboBox1->lineEdit(), QStringLiteral("練習"));
    ClickCalculate();
    // Entry 4 is the first line of the second report. The type is still the recalled player's, as
    // an unknown name changes nothing about it.
    EXPECT_EQ(ReportLines().value(4), QStringLiteral("練習 投手"));

    // The selector's placeholder is no name.
    ChooseMenu(form_->ClearC1);
    ClickCalculate();
    // Entry 8 opens the third report, so the clear command has kept the memo and the type and only
    // the name is gone.
    EXPECT_EQ(ReportLines().value(8), QStringLiteral(" 投手"));
}

// Tags and entities must come back character for character; a memo that took the report as rich
// text would lose them.
TEST_F(CalculateTest, RichTextInANameIsShownAsTyped) {
    Open();
    Type(form_->Edit8, QStringLiteral("<b>x</b>&amp;"));
    ClickCalculate();
    EXPECT_EQ(ReportLines().value(0), QStringLiteral("<b>x</b>&amp; アベレージヒッター"));
}

}  // namespace
}  // namespace tolvek::testing
