// The aids around the number boxes: right-aligned numbers, the two totals, the Clear command
// and select-all in the output box.

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTextCursor>
#include <QtTest/QTest>
#include <utility>
#include <vector>

#include "app/controls.h"
#include "form_fixture.h"
#include "support/cases.h"

namespace tolvek::testing {
namespace {

// Drives the real window with typed, pasted and clicked input and then reads the texts back from
// its boxes. Edit0 shows 1 plus the sum of Edit1 to Edit3, and Edit00 shows the sum of Edit4 to
// Edit7; many expected values below follow from these two sums. The parameterized classes for
// totals, full-width input and Clear build on this fixture, while the output box tests need only
// FormTest. Box and PickFromSelector go through form_, so a test must call Open() before using
// them.
class NumberBoxesTest : public FormTest {
protected:
    QLineEdit* Box(const char* name) const {
        auto* box = form_->Client()->findChild<QLineEdit*>(QLatin1String(name));
        EXPECT_NE(box, nullptr) << name;
        return box;
    }
    // Picks an entry from the selector's list with the mouse, as the user does.
    void PickFromSelector(int row) {
        TComboBox* selector = form_->ComboBox1;
        selector->showPopup();
        QAbstractItemView* list = selector->view();
        // The list is a popup window of its own and has to be on screen before its rows can be
        // clicked. A failure here leaves only this helper; the calling test runs on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        const QRect item = list->visualRect(list->model()->index(row, 0));
        // visualRect answers in viewport coordinates, so the click goes to the viewport and not to
        // the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    }
};

TEST_F(NumberBoxesTest, NumberBoxesAreRightAlignedAndTheNameBoxIsNot) {
    Open();
    for (const char* name :
         {"Edit0", "Edit00", "Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7"}) {
        EXPECT_TRUE(Box(name)->alignment() & Qt::AlignRight) << name;
    }
    EXPECT_TRUE(form_->Edit8->alignment() & Qt::AlignLeft);
}

// The count total starts at 1, not 0, because it is one more than the sum of its three boxes, even
// when all of them are 0.
TEST_F(NumberBoxesTest, TotalsStartAtTheirDesignTexts) {
    Open();
    EXPECT_EQ(form_->Edit0->text(), QStringLiteral("1"));
    EXPECT_EQ(form_->Edit00->text(), QStringLiteral("0"));
}

struct TotalsCase : test_support::NamedCase<TotalsCase> {
    // Boxes that a case does not name keep their starting 0 and add nothing to either total.
    std::vector<std::pair<const char*, const char*>> typed;  // box, text, in this order
    const char* counts;                                      // Edit0 afterwards
    const char* abilities;                                   // Edit00 afterwards
};

class TotalsTest : public NumberBoxesTest, public ::testing::WithParamInterface<TotalsCase> {};

TEST_P(TotalsTest, TotalsFollowTypedBoxes) {
    Open();
    // The totals are read without a calculation in between, so they have to follow the typing
    // alone.
    for (const auto& [box, text] : GetParam().typed) {
        Type(Box(box), QString::fromUtf8(text));
    }
    EXPECT_EQ(form_->Edit0->text(), QString::fromUtf8(GetParam().counts));
    EXPECT_EQ(form_->Edit00->text(), QString::fromUtf8(GetParam().abilities));
}

// Expected texts follow from the sums. Hexadecimal: $1F is 31, so the counts give 1 + 31 = 32, and
// 0x1F plus x1 gives 31 + 1 = 32. $FFFFFFFF reads as -1, so 1 - 1 = 0. Text that does not read as
// a 32-bit integer adds 0, such as "5 " or 2147483648, while " 5" still reads as 5. The sums
// themselves wrap: 1 + 2147483647 becomes -2147483648, and -2147483648 - 1 becomes 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Entries, TotalsTest,
    ::testing::Values(
        TotalsCase{"OneCount", {{"Edit1", "3"}}, "4", "0"},
        TotalsCase{"ThreeCounts", {{"Edit1", "10"}, {"Edit2", "5"}, {"Edit3", "3"}}, "19", "0"},
        TotalsCase{"FourAbilities",
                   {{"Edit4", "80"}, {"Edit5", "60"}, {"Edit6", "70"}, {"Edit7", "90"}},
                   "1",
                   "300"},
        TotalsCase{
            "Hexadecimal", {{"Edit2", "$1F"}, {"Edit6", "0x1F"}, {"Edit7", "x1"}}, "32", "32"},
        TotalsCase{"HexadecimalIsSigned", {{"Edit3", "$FFFFFFFF"}}, "0", "0"},
        TotalsCase{"EmptyCountsZero", {{"Edit1", "7"}, {"Edit2", ""}, {"Edit5", ""}}, "8", "0"},
        TotalsCase{
            "LettersCountZero", {{"Edit1", "7"}, {"Edit3", "abc"}, {"Edit7", "q1"}}, "8", "0"},
        TotalsCase{"LeadingBlankReads", {{"Edit1", " 5"}, {"Edit4", " 5"}}, "6", "5"},
        TotalsCase{"TrailingBlankCountsZero", {{"Edit1", "5 "}, {"Edit4", "5 "}}, "1", "0"},
        TotalsCase{"FullWidthDigitsCount", {{"Edit2", "１２"}, {"Edit5", "－１２"}}, "13", "-12"},
        TotalsCase{
            "OutOfRangeCountsZero", {{"Edit1", "2147483648"}, {"Edit4", "2147483648"}}, "1", "0"},
        TotalsCase{"NegativeLowersTheTotals",
                   {{"Edit1", "10"}, {"Edit2", "-4"}, {"Edit4", "10"}, {"Edit5", "-4"}},
                   "7",
                   "6"},
        TotalsCase{"CountsWrapAround", {{"Edit1", "2147483647"}}, "-2147483648", "0"},
        TotalsCase{
            "AbilitiesWrapAround", {{"Edit4", "2147483647"}, {"Edit5", "1"}}, "1", "-2147483648"},
        TotalsCase{
            "AbilitiesWrapBelow", {{"Edit6", "-2147483648"}, {"Edit7", "-1"}}, "1", "2147483647"}),
    test_support::RowName());

// Full-width digits and minus, typed or pasted, arrive half-width in every number box; any
// other character stays as it came.
struct FullWidthCase : test_support::NamedCase<FullWidthCase> {
    // Chooses the way in: true puts the text on the clipboard and presses Ctrl+V, false sends one
    // key event per character.
    bool pasted;
    QString arriving;
    // The whole text of the box afterwards, including the 1 and the 2 that surround the insertion.
    QString shown;
};

class FullWidthTest : public NumberBoxesTest,
                      public ::testing::WithParamInterface<FullWidthCase> {};

TEST_P(FullWidthTest, ArriveHalfWidthWhereTheyAreInserted) {
    Open();
    QApplication::setActiveWindow(form_.get());
    for (QLineEdit* box : {form_->Edit1, form_->Edit2, form_->Edit3, form_->Edit4, form_->Edit5,
                           form_->Edit6, form_->Edit7}) {
        SCOPED_TRACE(box->objectName().toStdString());
        Type(box, QStringLiteral("12"));
        // Inserting in the middle shows that the conversion keeps the text on both sides and the
        // caret, which a rewrite of the whole box could send to the end.
        box->setCursorPosition(1);  // between the 1 and the 2
        if (GetParam().pasted) {
            QApplication::clipboard()->setText(GetParam().arriving);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        } else {
            for (const QChar character : GetParam().arriving) {
                // A key of a full-width keyboard layout: no Qt key code, the character as text.
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(character),
                                    Qt::NoModifier);
            }
        }
        EXPECT_EQ(box->text(), GetParam().shown);
        // Each full-width character becomes exactly one character, so two digits inserted at 1
        // leave the caret at 3.
        EXPECT_EQ(box->cursorPosition(), 1 + GetParam().arriving.size()) << "after the insertion";
    }
    // Only the digit cases leave a readable number in the boxes. All seven then hold 1802: the
    // counts give 1 + 3 * 1802 = 5407 and the abilities 4 * 1802 = 7208.
    if (GetParam().shown == QStringLiteral("1802")) {
        EXPECT_EQ(form_->Edit0->text(), QStringLiteral("5407")) << "the totals count it";
        EXPECT_EQ(form_->Edit00->text(), QStringLiteral("7208"));
        ClickCalculate();
        // The calculation rewrites text it cannot read as 0, so an unchanged 1802 shows that it
        // read the number.
        EXPECT_EQ(form_->Edit1->text(), QStringLiteral("1802")) << "and so does the calculation";
    }
}

// The last case mixes both rules: ８ turns into 8, while the full-width letter and plus sign stay,
// giving 18ａ＋2.
INSTANTIATE_TEST_SUITE_P(
    Ways, FullWidthTest,
    ::testing::Values(
        FullWidthCase{"PastedDigits", true, QStringLiteral("８０"), QStringLiteral("1802")},
        FullWidthCase{"TypedDigits", false, QStringLiteral("８０"), QStringLiteral("1802")},
        FullWidthCase{"PastedMinus", true, QStringLiteral("－"), QStringLiteral("1-2")},
        FullWidthCase{"TypedMinus", false, QStringLiteral("－"), QStringLiteral("1-2")},
        FullWidthCase{"OtherFullWidthTextStays", true, QStringLiteral("８ａ＋"),
                      QStringLiteral("18ａ＋2")}),
    test_support::RowName());

// The half-width conversion belongs to the number boxes; a player's name has to stay as it was
// typed.
TEST_F(NumberBoxesTest, TheNameBoxKeepsFullWidthDigits) {
    Open();
    Type(form_->Edit8, QStringLiteral("背番号５１"));
    EXPECT_EQ(form_->Edit8->text(), QStringLiteral("背番号５１"));
}

// Typing gives 1 - 5 = -4 and -3 + 7 = 4. The calculation then replaces the negative entries with
// 0, and the totals must follow that change made by the program: 1 + 0 = 1 and 0 + 7 = 7.
TEST_F(NumberBoxesTest, TotalsFollowBoxesThatTheCalculationCleans) {
    Open();
    Type(form_->Edit1, "-5");
    Type(form_->Edit4, "-3");
    Type(form_->Edit5, "7");
    ASSERT_EQ(form_->Edit0->text(), QStringLiteral("-4"));
    ASSERT_EQ(form_->Edit00->text(), QStringLiteral("4"));
    ClickCalculate();
    EXPECT_EQ(form_->Edit1->text(), QStringLiteral("0"));
    EXPECT_EQ(form_->Edit0->text(), QStringLiteral("1"));
    EXPECT_EQ(form_->Edit00->text(), QStringLiteral("7"));
}

TEST_F(NumberBoxesTest, AbilityTotalFollowsARecalledPlayer) {
    Open();
    PickFromSelector(1);  // the built-in roster's second player: 90 70 160 140
    ASSERT_EQ(form_->Edit4->text(), QStringLiteral("90"));
    // 90 + 70 + 160 + 140 = 460.
    EXPECT_EQ(form_->Edit00->text(), QStringLiteral("460"));
    EXPECT_EQ(form_->Edit0->text(), QStringLiteral("1")) << "a recall leaves the counts alone";
}

// Clear after a recall and some typing, chosen on the menu bar or with its accelerator.
struct ClearCase : test_support::NamedCase<ClearCase> {
    bool byKey;
};

class ClearTest : public NumberBoxesTest, public ::testing::WithParamInterface<ClearCase> {};

// First moves every input away from its starting state, so that a box Clear forgets shows up, and
// takes copies of the roster and the selector's entries to compare with afterwards.
TEST_P(ClearTest, ClearResetsTheInputsAndNothingElse) {
    Open();
    PickFromSelector(1);
    ASSERT_EQ(form_->ComboBox1->currentIndex(), 1);
    Type(form_->Edit1, "12");
    Type(form_->Edit2, "3");
    Type(form_->Edit3, "$10");
    Type(form_->Edit8, QStringLiteral("新人"));
    // A type other than the starting one, so that a Clear which reset the type would be noticed.
    form_->RadioGroup1->SetItemIndex(4);
    form_->Memo1->setFocus();
    TypeInto(form_->Memo1, QStringLiteral("メモ"));
    const std::vector<std::string> roster = form_->RosterList()->Lines().Lines();
    QStringList listed;
    for (int i = 0; i < form_->ComboBox1->count(); ++i) {
        listed << form_->ComboBox1->itemText(i);
    }
    ASSERT_EQ(listed.size(), 3);

    // Created after the recall above, so it counts only the changes that Clear itself causes.
    QSignalSpy selectorChanges(form_->ComboBox1, &TComboBox::Change);
    if (GetParam().byKey) {
        // Sent to the window while the output box has the focus, so the accelerator has to work
        // from there without typing into the memo.
        QTest::keyClick(form_.get(), Qt::Key_C, Qt::AltModifier);
    } else {
        ChooseMenu(form_->ClearC1);
    }

    for (QLineEdit* box : {form_->Edit1, form_->Edit2, form_->Edit3, form_->Edit4, form_->Edit5,
                           form_->Edit6, form_->Edit7}) {
        EXPECT_EQ(box->text(), QStringLiteral("0")) << box->objectName().toStdString();
    }
    EXPECT_EQ(form_->Edit0->text(), QStringLiteral("1"));
    EXPECT_EQ(form_->Edit00->text(), QStringLiteral("0"));
    EXPECT_EQ(form_->Edit8->text(), QStringLiteral("保存用選手名（任意）"));
    // No row is chosen, yet the editable selector shows its prompt: the text and the index are
    // separate and both have to be reset.
    EXPECT_EQ(form_->ComboBox1->currentIndex(), -1);
    EXPECT_EQ(form_->ComboBox1->currentText(), QStringLiteral("選手選択"));
    EXPECT_EQ(selectorChanges.count(), 0) << "Clear recalls nothing";

    EXPECT_EQ(form_->RadioGroup1->ItemIndex(), 4) << "the type stays";
    EXPECT_EQ(MemoText(), QStringLiteral("メモ"));
    EXPECT_EQ(form_->RosterList()->Lines().Lines(), roster);
    QStringList listedAfter;
    for (int i = 0; i < form_->ComboBox1->count(); ++i) {
        listedAfter << form_->ComboBox1->itemText(i);
    }
    EXPECT_EQ(listedAfter, listed) << "the selector still lists the roster";

    // The selector still recalls after a Clear.
    PickFromSelector(1);
    // Clear had put this total back to 0, so 460 can only come from a new recall, even though the
    // same row was picked before.
    EXPECT_EQ(form_->Edit00->text(), QStringLiteral("460"));
}

INSTANTIATE_TEST_SUITE_P(Commands, ClearTest,
                         ::testing::Values(ClearCase{"Menu", false}, ClearCase{"AltC", true}),
                         test_support::RowName());

TEST_F(NumberBoxesTest, ClearEmptiesATypedSelectorText) {
    Open();
    form_->ComboBox1->setFocus();
    // Selects the prompt so that the typing replaces it instead of being added to it.
    form_->ComboBox1->lineEdit()->selectAll();
    TypeInto(form_->ComboBox1->lineEdit(), "nobody");
    ASSERT_EQ(form_->ComboBox1->currentText(), QStringLiteral("nobody"));
    ChooseMenu(form_->ClearC1);
    EXPECT_EQ(form_->ComboBox1->currentText(), QStringLiteral("選手選択"));
    EXPECT_EQ(form_->ComboBox1->currentIndex(), -1);
}

// Keys in the output box, with the character the platform produces for them: Ctrl+A, with or
// without Shift or Alt, gives the control character 1.
struct MemoKeyCase : test_support::NamedCase<MemoKeyCase> {
    Qt::KeyboardModifiers modifiers;
    QChar character;
    // When false, the test also expects that no selection is left at all.
    bool selectsAll;
    const char* textAfter;
};

class MemoKeyTest : public FormTest, public ::testing::WithParamInterface<MemoKeyCase> {};

// Left puts the caret between the w and the o of "two", so an inserted character shows in the
// middle: PlainA gives "twao". A control character that slipped in would change the text in the
// same place.
TEST_P(MemoKeyTest, OnlyCtrlASelectsAllAndNoControlCharacterIsInserted) {
    Open();
    QApplication::setActiveWindow(form_.get());
    form_->Memo1->setFocus();
    TypeInto(form_->Memo1, "one");
    QTest::keyClick(form_->Memo1, Qt::Key_Return);
    TypeInto(form_->Memo1, "two");
    QTest::keyClick(form_->Memo1, Qt::Key_Left);  // caret inside the text

    // Passes the key's text explicitly, so the box receives the control character 1 together with
    // the modifiers, as it does from the platform.
    QTest::sendKeyEvent(QTest::Press, form_->Memo1, Qt::Key_A, QString(GetParam().character),
                        GetParam().modifiers);
    QTest::sendKeyEvent(QTest::Release, form_->Memo1, Qt::Key_A, QString(GetParam().character),
                        GetParam().modifiers);

    EXPECT_EQ(MemoText(), QString::fromUtf8(GetParam().textAfter));
    const QTextCursor caret = form_->Memo1->textCursor();
    if (GetParam().selectsAll) {
        EXPECT_EQ(caret.selectionStart(), 0);
        // characterCount() includes the separator that ends each paragraph, also the last one,
        // which cannot be selected. "one" and "two" count as 8, so a full selection ends at 7.
        EXPECT_EQ(caret.selectionEnd(), form_->Memo1->document()->characterCount() - 1);
    } else {
        EXPECT_FALSE(caret.hasSelection());
    }
}

// Ctrl+A alone selects; adding Shift or Alt neither selects nor inserts. The plain and shifted
// letters show that ordinary typing still gets through.
INSTANTIATE_TEST_SUITE_P(
    Keys, MemoKeyTest,
    ::testing::Values(MemoKeyCase{"CtrlA", Qt::ControlModifier, QChar(1), true, "one\r\ntwo"},
                      MemoKeyCase{"CtrlShiftA", Qt::ControlModifier | Qt::ShiftModifier, QChar(1),
                                  false, "one\r\ntwo"},
                      MemoKeyCase{"CtrlAltA", Qt::ControlModifier | Qt::AltModifier, QChar(1),
                                  false, "one\r\ntwo"},
                      MemoKeyCase{"PlainA", Qt::NoModifier, QChar('a'), false, "one\r\ntwao"},
                      MemoKeyCase{"ShiftA", Qt::ShiftModifier, QChar('A'), false, "one\r\ntwAo"}),
    test_support::RowName());

}  // namespace
}  // namespace tolvek::testing
