// The roster on the real window: listing, recall by picking or typing, storing a new player,
// and the roster file across runs.

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "app/controls.h"
#include "form_fixture.h"
#include "support/cases.h"

namespace tolvek::testing {
namespace {

// The helpers work through the selector's text box as a user does, because recall follows typing
// and picking and not changes the program makes. Open, Close and the file helpers come from
// FormTest.
class RosterTest : public FormTest {
protected:
    QStringList Listed() const {
        QStringList names;
        for (int i = 0; i < form_->ComboBox1->count(); ++i) {
            names << form_->ComboBox1->itemText(i);
        }
        return names;
    }
    // Types into the selector's text as the user does (appending to what is there).
    void TypeInSelector(const QString& text) {
        // Focus set from code uses Qt::OtherFocusReason, which leaves a line edit's selection as
        // it is. That lets this helper append by itself and lets the selection made in
        // ReplaceSelectorText survive until the first key.
        form_->ComboBox1->lineEdit()->setFocus();
        TypeInto(form_->ComboBox1->lineEdit(), text);
    }
    void ReplaceSelectorText(const QString& text) {
        form_->ComboBox1->lineEdit()->selectAll();
        TypeInSelector(text);
    }
    // Box texts in the order of the values after the type in a roster line: "Ann=2 1 2 3 4" gives
    // 1, 2, 3, 4. They are compared as text because "007" and an empty box must stay
    // distinguishable from 7 and 0.
    QStringList Abilities() const {
        return {form_->Edit4->text(), form_->Edit5->text(), form_->Edit6->text(),
                form_->Edit7->text()};
    }
    std::string Line(const QString& text) const { return Sjis(text + QStringLiteral("\r\n")); }
};

TEST_F(RosterTest, BuiltInPlayersAreListedAndRecalledByKeyboard) {
    Open();
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("朝霧ほの 3"), QStringLiteral("柊木みそら 4"),
                                     QStringLiteral("鳴海ことね 4")}));
    EXPECT_EQ(form_->ComboBox1->currentIndex(), -1);
    EXPECT_EQ(form_->ComboBox1->currentText(), QStringLiteral("選手選択"));

    Type(form_->Edit1, "5");
    form_->ComboBox1->setFocus();
    // No entry is current yet (index -1), so the first Down stands on entry 0 and the second on
    // entry 1, the player checked below.
    QTest::keyClick(form_->ComboBox1, Qt::Key_Down);
    QTest::keyClick(form_->ComboBox1, Qt::Key_Down);
    EXPECT_EQ(form_->ComboBox1->currentText(), QStringLiteral("柊木みそら 4"));
    // The file counts types from 1 and the radio group from 0: this player's line starts with
    // "=3", which is index 2.
    EXPECT_EQ(form_->RadioGroup1->ItemIndex(), 2);
    EXPECT_EQ(Abilities(), (QStringList{"90", "70", "160", "140"}));
    // The total follows the recalled boxes: 90 + 70 + 160 + 140 = 460.
    EXPECT_EQ(form_->Edit00->text(), QStringLiteral("460"));
    EXPECT_EQ(form_->Edit1->text(), QStringLiteral("5")) << "recall leaves the counts alone";
}

TEST_F(RosterTest, PickingFromTheOpenListRecalls) {
    Open();
    form_->ComboBox1->showPopup();
    QAbstractItemView* list = form_->ComboBox1->view();
    const QModelIndex third = list->model()->index(2, 0);
    // An item view takes its mouse events on the viewport, and visualRect gives viewport
    // coordinates. The popup has to be shown before this, so that the row is laid out and can be
    // hit.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(third).center());
    EXPECT_EQ(form_->ComboBox1->currentText(), QStringLiteral("鳴海ことね 4"));
    EXPECT_EQ(Abilities(), (QStringList{"80", "70", "240", "110"}));
}

TEST_F(RosterTest, TypingRecallsOnlyAnExactName) {
    // One name is the beginning of the other, so typing on from "An" passes through no match, then
    // Ann, then Annie. The differing types and abilities show which line was read at each stop.
    WriteFile(RosterPath(), Line("Ann=2 1 2 3 4") + Line("Annie=3 5 6 7 8"));
    Open();
    Type(form_->Edit8, "draft");
    ReplaceSelectorText("An");
    EXPECT_EQ(Abilities(), (QStringList{"0", "0", "0", "0"})) << "no player is called An";
    EXPECT_EQ(form_->Edit8->text(), QStringLiteral("保存用選手名（任意）"))
        << "typing in the selector gives up the name being entered";
    TypeInSelector("n");
    EXPECT_EQ(form_->RadioGroup1->ItemIndex(), 1);
    EXPECT_EQ(Abilities(), (QStringList{"1", "2", "3", "4"}));
    TypeInSelector("ie");
    EXPECT_EQ(form_->RadioGroup1->ItemIndex(), 2);
    EXPECT_EQ(Abilities(), (QStringList{"5", "6", "7", "8"}));
    // A text that matches no player clears nothing: the boxes go on showing Annie's values from
    // the recall before.
    ReplaceSelectorText("ann");
    EXPECT_EQ(Abilities(), (QStringList{"5", "6", "7", "8"})) << "names are case-sensitive";
    // By default an editable QComboBox adds the typed text as an entry on Enter and completes
    // without regard to case, which could turn "ann" into "Ann". The text and the count are
    // checked for those two effects.
    QTest::keyClick(form_->ComboBox1->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(form_->ComboBox1->currentText(), QStringLiteral("ann")) << "Enter keeps the typing";
    EXPECT_EQ(form_->ComboBox1->count(), 2) << "Enter adds no entry";
}

TEST_F(RosterTest, EmptyNameBoxStaysEmptyWhenTheSelectorChanges) {
    Open();
    Type(form_->Edit8, "");
    // Typing in the selector puts the placeholder back over a name being entered, as the "draft"
    // above shows. A box the user has emptied is left empty instead.
    TypeInSelector("x");
    EXPECT_EQ(form_->Edit8->text(), QString());
}

TEST_F(RosterTest, ProgramChangesToTheSelectorRecallNothing) {
    Open();
    // QComboBox emits activated for a choice by the user but not for setCurrentIndex. Both calls
    // here name stored players with abilities above 0, so a recall by either would show in the
    // boxes.
    form_->ComboBox1->setCurrentIndex(1);
    form_->ComboBox1->SetText(Sjis(QStringLiteral("鳴海ことね 4")));
    EXPECT_EQ(Abilities(), (QStringList{"0", "0", "0", "0"}));
}

struct LineCase : test_support::NamedCase<LineCase> {
    const char* player;  // name typed into the selector
    int type;            // type index afterwards; the form starts at 0
    // Expected box texts after the recall. An empty string means the box was emptied, which
    // differs from the "0" it holds when the form opens.
    const char* abilities[4];
};

class RosterLineTest : public RosterTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(RosterLineTest, RecallReadsTheLineAsStored) {
    WriteFile(RosterPath(), Fixture("roster_mixed_lf.txt"));
    Open();
    ReplaceSelectorText(QString::fromUtf8(GetParam().player));
    EXPECT_EQ(form_->RadioGroup1->ItemIndex(), GetParam().type);
    const LineCase& c = GetParam();
    EXPECT_EQ(Abilities(),
              (QStringList{c.abilities[0], c.abilities[1], c.abilities[2], c.abilities[3]}));
}

// TypeAndOneValue expects its single value in the last box and the other three empty, so recall
// overwrites boxes for which the line has no value. UnknownTypeKeepsTheType expects index 0
// because that is where the form starts.
INSTANTIATE_TEST_SUITE_P(
    Lines, RosterLineTest,
    ::testing::Values(LineCase{"Regular", "タロウ", 1, {"10", "20", "30", "40"}},
                      LineCase{"DoubleBlanksFirstOfTwo", "ダブル", 3, {"10", "20", "30", "40"}},
                      LineCase{"TypeAndOneValue", "短い", 4, {"", "", "", "80"}},
                      LineCase{"UnknownTypeKeepsTheType", "未知", 0, {"1", "2", "3", "4"}},
                      LineCase{"BlankBeforeType", "空白", 0, {"3", "1", "2", "3"}},
                      LineCase{"LastLine", "最後", 2, {"5", "6", "7", "8"}}),
    test_support::RowName());

TEST_F(RosterTest, OddLinesAreNotListedAndComeBackUnchanged) {
    const std::string fixture = Fixture("roster_mixed_lf.txt");
    WriteFile(RosterPath(), fixture);
    Open();
    // ダブル appears twice: the list has an entry for each named line, duplicates included, in file
    // order. Recall by name takes the first of them, as the DoubleBlanksFirstOfTwo row expects.
    EXPECT_EQ(Listed(),
              (QStringList{"タロウ", "ダブル", "短い", "未知", "ダブル", "空白", "最後"}));
    ASSERT_TRUE(Close());
    std::string crlf;
    for (std::size_t i = 0; i < fixture.size(); ++i) {
        // Saving ends lines with CR LF, so the expected text gains a CR before each bare LF and
        // keeps existing pairs: "a\nb\r\n" becomes "a\r\nb\r\n". The test for i == 0 keeps
        // fixture[i - 1] from reading before the start.
        if (fixture[i] == '\n' && (i == 0 || fixture[i - 1] != '\r'))
            crlf += '\r';
        crlf += fixture[i];
    }
    EXPECT_EQ(ReadFile(RosterPath()), crlf);
}

TEST_F(RosterTest, NewPlayerIsStoredListedLastAndRecalledAfterARestart) {
    Open();
    form_->RadioGroup1->SetItemIndex(3);
    // The name holds a blank, the character that also separates the values. Recall still finds the
    // fields in place, because they are counted from after the "=".
    Type(form_->Edit8, QStringLiteral("新人 太郎"));
    // The four boxes cover what cleaning keeps and what it replaces: "007" and " 80" are stored as
    // typed, while "-2" and "x" become 0. The blank in " 80" makes the double blank in the file,
    // and recall reads that as one separator, giving "80".
    Type(form_->Edit4, "007");
    Type(form_->Edit5, "-2");
    Type(form_->Edit6, "x");
    Type(form_->Edit7, " 80");
    ClickCalculate();
    EXPECT_EQ(Listed().value(3), QStringLiteral("新人 太郎"));
    EXPECT_EQ(form_->Edit8->text(), QStringLiteral("保存用選手名（任意）"));
    EXPECT_TRUE(MemoText().startsWith(QStringLiteral("新人 太郎 守備職人\r\n")));

    // A new player reaches the roster file when the form closes, so the file is compared after the
    // restart and not straight after the calculation.
    Reopen();
    EXPECT_EQ(ReadFile(RosterPath()), Sjis(QStringLiteral("朝霧ほの 3=5 80 60 70 90\r\n"
                                                          "柊木みそら 4=3 90 70 160 140\r\n"
                                                          "鳴海ことね 4=3 80 70 240 110\r\n"
                                                          "新人 太郎=4 007 0 0  80\r\n")));
    EXPECT_EQ(Listed().value(3), QStringLiteral("新人 太郎"));
    ReplaceSelectorText(QStringLiteral("新人 太郎"));
    EXPECT_EQ(form_->RadioGroup1->ItemIndex(), 3);
    EXPECT_EQ(Abilities(), (QStringList{"007", "0", "0", "80"}));
}

TEST_F(RosterTest, PlayerAlreadyInTheRosterIsNotStoredAgain) {
    Open();
    Type(form_->Edit8, QStringLiteral("朝霧ほの 3"));
    Type(form_->Edit4, "1");
    ClickCalculate();
    EXPECT_EQ(form_->ComboBox1->count(), 3);
    EXPECT_EQ(form_->Edit8->text(), QStringLiteral("朝霧ほの 3")) << "the name stays for a fix";
    ASSERT_TRUE(Close());
    // The form's type is still index 0, so a line written from it would begin "朝霧ほの 3=1", while
    // the built-in line begins with "=5". The search therefore catches an added duplicate as well
    // as an overwritten line.
    EXPECT_EQ(ReadFile(RosterPath()).find(Sjis(QStringLiteral("朝霧ほの 3=1"))), std::string::npos);
}

TEST_F(RosterTest, StoringIntoAnEmptyRosterKeepsTheSelectorText) {
    // An existing but empty file means a roster without players; the built-in ones are listed when
    // there is no file.
    WriteFile(RosterPath(), "");
    Open();
    Type(form_->Edit8, "First");
    ClickCalculate();
    EXPECT_EQ(Listed(), QStringList{"First"});
    // QComboBox makes the first item added to an empty list current by itself, which would replace
    // the selector's text with "First".
    EXPECT_EQ(form_->ComboBox1->currentIndex(), -1);
    EXPECT_EQ(form_->ComboBox1->currentText(), QStringLiteral("選手選択"));
}

struct RefusedNameCase : test_support::NamedCase<RefusedNameCase> {
    QString typed;
    QString why;  // what the box says
};

class RefusedNameTest : public RosterTest, public ::testing::WithParamInterface<RefusedNameCase> {};

// 計算 refuses a name that a CSV import refuses, for the same reason, before anything is
// stored; the report is still appended and the name stays in its box to be mended.
TEST_P(RefusedNameTest, IsNotStoredAndTheBoxSaysWhy) {
    Open();
    Type(form_->Edit8, GetParam().typed);
    // The answer is queued before the click, since the box opens while the calculation is still
    // running.
    dialogs_->Expect(QStringLiteral("OK"));
    ClickCalculate();
    ASSERT_EQ(dialogs_->Seen().size(), 1u);
    EXPECT_TRUE(dialogs_->Seen()[0].text.contains(GetParam().why))
        << dialogs_->Seen()[0].text.toStdString();
    EXPECT_EQ(form_->RosterList()->Count(), 3u);
    EXPECT_EQ(form_->ComboBox1->count(), 3);
    EXPECT_EQ(form_->Edit8->text(), GetParam().typed);
    EXPECT_FALSE(MemoText().isEmpty()) << "the report is appended all the same";
    ASSERT_TRUE(Close());
    // With the type and abilities untouched, any of these names would be stored with "=1 0 0 0 0"
    // behind it. No built-in line contains that, so one search serves every row.
    EXPECT_EQ(ReadFile(RosterPath()).find("=1 0 0 0 0"), std::string::npos);
}

// "=" ends the name in a roster line, so a name containing one could not be read back whole. The
// long name is 1001 one-byte letters, one byte over the limit.
INSTANTIATE_TEST_SUITE_P(Names, RefusedNameTest,
                         ::testing::Values(RefusedNameCase{"EqualsInside", QStringLiteral("a=b"),
                                                           QStringLiteral("「=」は使えません")},
                                           RefusedNameCase{"EqualsFirst", QStringLiteral("=EQ(1)"),
                                                           QStringLiteral("「=」は使えません")},
                                           RefusedNameCase{"TooLong",
                                                           QString(1001, QLatin1Char('n')),
                                                           QStringLiteral("1000 バイトまで")}),
                         test_support::RowName());

TEST_F(RosterTest, NameWithoutACp932FormIsStoredWithQuestionMarks) {
    Open();
    Type(form_->Edit8, QStringLiteral("Zoë"));
    ClickCalculate();
    ASSERT_TRUE(Close());
    EXPECT_NE(ReadFile(RosterPath()).find("Zo?=1 0 0 0 0\r\n"), std::string::npos);
}

TEST_F(RosterTest, EntryWhoseBytesDoNotDecodeIsStillRecalledByPicking) {
    // 0xA0 is no CP932 character: the list shows a replacement, the recall uses the bytes.
    WriteFile(RosterPath(), "Bad\xA0Name=2 4 3 2 1\r\n");
    Open();
    // The entry is picked by key because typing cannot produce its name: the replacement character
    // shown in the list does not encode back to the byte 0xA0.
    form_->ComboBox1->setFocus();
    QTest::keyClick(form_->ComboBox1, Qt::Key_Down);
    EXPECT_EQ(Abilities(), (QStringList{"4", "3", "2", "1"}));
}

// A roster file that exists but cannot be read: reported, the window works on, and the file
// is never replaced by a list that lacks its players.
class UnreadableRosterTest : public RosterTest {
protected:
    void SetUp() override {
        RosterTest::SetUp();
        // The order matters: the file is written before reads of it are made to fail, and the
        // answer is queued before Open, which shows the report.
        WriteFile(RosterPath(), old_);
        FailOn(FileOperation::Read, RosterPath());
        dialogs_->Expect("OK");
        Open();
    }
    void StoreAPlayer() {
        Type(form_->Edit8, "New");
        Type(form_->Edit4, "5");
        ClickCalculate();
    }
    const std::string old_ = "Old=1 1 1 1 1\r\n";
};

TEST_F(UnreadableRosterTest, IsReportedAndLeftAloneWhenNothingWasStored) {
    ASSERT_EQ(dialogs_->Seen().size(), 1u);
    EXPECT_EQ(
        dialogs_->Seen()[0].text,
        FileReport(
            QStringLiteral("ファイル %1 は開けません").arg(QString::fromStdString(RosterPath())),
            RosterPath(), EIO));
    // The built-in players do not stand in for a file that exists but cannot be read.
    EXPECT_EQ(form_->ComboBox1->count(), 0);
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()), old_);
}

TEST_F(UnreadableRosterTest, NewPlayersAreAddedOnceTheFileCanBeRead) {
    StoreAPlayer();
    // Closing reads the file again. With reads working by then, the stored player is added behind
    // the file's own line instead of replacing it.
    HealFiles();
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()), old_ + "New=1 5 0 0 0\r\n");
}

TEST_F(UnreadableRosterTest, NewPlayersAreNotDroppedSilentlyWhileItStaysUnreadable) {
    StoreAPlayer();
    // This close shows two boxes, the read error again and then the choice about the unsaved
    // player. Cancelling the second keeps the window open, so close() returns false.
    dialogs_->Expect("OK");
    dialogs_->Expect(QStringLiteral("キャンセル"));
    EXPECT_FALSE(form_->close());
    // One report from opening the form in SetUp and two boxes from this close.
    ASSERT_EQ(dialogs_->Seen().size(), 3u);
    EXPECT_EQ(dialogs_->Seen()[1].text, dialogs_->Seen()[0].text);
    EXPECT_EQ(ReadFile(RosterPath()), old_);

    // Each attempt to close reads the file anew and reports again, so both answers are needed once
    // more. Leaving without saving gives up the new player and keeps the old file as it was.
    dialogs_->Expect("OK");
    dialogs_->Expect(QStringLiteral("保存せずに終了"));
    EXPECT_TRUE(form_->close());
    EXPECT_EQ(ReadFile(RosterPath()), old_);
}

}  // namespace
}  // namespace tolvek::testing
