// The window's answers to real input that the real-display tests (tests/desktop) drive through
// an X server: the type mnemonics, the selector's end of editing, the input method's questions
// to the number boxes, the choice of input context, and copying a message box. These run on the
// offscreen platform, on the real form.

#include <QApplication>
#include <QClipboard>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest/QTest>

#include "app/controls.h"
#include "app/input_method.h"
#include "app/message_box_copy.h"
#include "form_fixture.h"
#include "support/cases.h"

namespace tolvek::testing {
namespace {

using RealInputTest = FormTest;

// --- Type mnemonics ------------------------------------------------------------------------

TEST_F(RealInputTest, TypeMnemonicChoosesTheTypeBeforeTheNextKey) {
    TForm1& form = Open();
    // No type follows itself and the run does not begin with 1, so each press has to move the
    // choice; a first item chosen by default cannot pass for a working key.
    for (int k : {2, 5, 1, 4, 3}) {
        SCOPED_TRACE(k);
        // No event loop runs between the two keys: the type must be chosen within Alt+k.
        QTest::keyClick(&form, static_cast<Qt::Key>(Qt::Key_0 + k), Qt::AltModifier);
        // Item indexes start at 0 while the mnemonics start at 1, so Alt+2 must give index 1.
        EXPECT_EQ(form.RadioGroup1->ItemIndex(), k - 1);
        EXPECT_TRUE(form.RadioGroup1->Item(k - 1)->hasFocus()) << "the focus moves as a click's";
    }
}

TEST_F(RealInputTest, CalculateRightAfterATypeMnemonicReportsThatType) {
    TForm1& form = Open();
    QTest::keyClick(&form, Qt::Key_2, Qt::AltModifier);
    // Alt+R follows at once, so a type chosen only by a posted event would still be the old one
    // when the report is written. スラッガー is how the report spells the type captioned スラ.
    QTest::keyClick(&form, Qt::Key_R, Qt::AltModifier);
    EXPECT_TRUE(MemoText().contains(QStringLiteral("スラッガー"))) << MemoText().toStdString();
}

TEST_F(RealInputTest, TypeCaptionsKeepTheirMnemonics) {
    TForm1& form = Open();
    // The comparison includes the ampersand, so a caption that reads the same on screen but has
    // lost its Alt key fails here.
    const QStringList captions = {QStringLiteral("アベ(&1)"), QStringLiteral("スラ(&2)"),
                                  QStringLiteral("スピ(&3)"), QStringLiteral("守備(&4)"),
                                  QStringLiteral("投手(&5)")};
    for (int i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(form.RadioGroup1->Item(i)->text(), captions[i]);
    }
}

// --- The selector's end of editing ---------------------------------------------------------

class SelectorEndTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        // The first entry is deliberately named like the placeholder, so the cleared text matches
        // a real entry. Recalling it would be visible: type 5 gives ItemIndex 4, and the next
        // number puts 11 in Edit4.
        WriteFile(RosterPath(), Sjis(QStringLiteral("選手選択=5 11 22 33 44\r\n"
                                                    "山田=2 1 2 3 4\r\n")));
        Open();
        form_->activateWindow();
        // Focus events reach widgets only in an active window; without this wait, moving the focus
        // to the memo might not end the edit at all. A failure here also keeps the test body from
        // running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
        form_->ComboBox1->setFocus();
        // The spy starts before the clearing, so a Change raised by ClearC1 itself would count
        // against the tests too.
        changes_ = std::make_unique<QSignalSpy>(form_->ComboBox1, &TComboBox::Change);
        form_->ClearC1->trigger();  // the selector's text is now its placeholder, 選手選択
    }
    // Checks both the signal and its effect: index 0 and "0" are the cleared state, whereas a
    // recall of the first entry would leave 4 and 11.
    void ExpectNothingRecalled() {
        EXPECT_EQ(changes_->count(), 0);
        EXPECT_EQ(form_->RadioGroup1->ItemIndex(), 0);
        EXPECT_EQ(form_->Edit4->text(), QStringLiteral("0"));
    }
    std::unique_ptr<QSignalSpy> changes_;
};

TEST_F(SelectorEndTest, LeavingRunsNoChange) {
    form_->Memo1->setFocus();
    ExpectNothingRecalled();
}

TEST_F(SelectorEndTest, EnterRunsNoChange) {
    QTest::keyClick(form_->ComboBox1, Qt::Key_Return);
    ExpectNothingRecalled();
}

TEST_F(SelectorEndTest, EnterOnTheTextBoxItselfRunsNoChange) {
    // The key goes straight to the inner line edit, not through the combo box, and it is the
    // keypad's Enter where the test above sends Return.
    QTest::keyClick(form_->ComboBox1->lineEdit(), Qt::Key_Enter);
    ExpectNothingRecalled();
}

TEST_F(SelectorEndTest, StepThroughTheListStillRecalls) {
    // The counterpart of the tests that expect silence: it proves that the spy is connected and
    // that the first entry can be recalled, so a count of 0 elsewhere means something.
    QTest::keyClick(form_->ComboBox1, Qt::Key_Down);
    EXPECT_EQ(changes_->count(), 1);
    EXPECT_EQ(form_->RadioGroup1->ItemIndex(), 4);
    EXPECT_EQ(form_->Edit4->text(), QStringLiteral("11"));
}

// Ending the edit selects no entry either, though the text equals the first one: the first
// step down the list goes to that entry and recalls it.
struct SelectorEndCase : test_support::NamedCase<SelectorEndCase> {
    // A plain function pointer is enough because the lambdas in the table capture nothing; each
    // gets the form after SetUp has focused and cleared the selector.
    void (*end)(TForm1& form);
};

class SelectorEndSelectsNothingTest : public SelectorEndTest,
                                      public ::testing::WithParamInterface<SelectorEndCase> {};

TEST_P(SelectorEndSelectsNothingTest, TheFirstStepDownGoesToTheFirstEntry) {
    GetParam().end(*form_);
    // Index and text are checked separately because the text matches entry 0. Had the edit's end
    // selected that entry, the Down below would go on to 山田 and show index 1 and "1" instead of 4
    // and "11".
    EXPECT_EQ(form_->ComboBox1->currentIndex(), -1);
    EXPECT_EQ(form_->ComboBox1->currentText(), QStringLiteral("選手選択"));
    ExpectNothingRecalled();

    // Some cases leave the focus on the memo, so it is brought back before the key is sent.
    form_->ComboBox1->setFocus();
    QTest::keyClick(form_->ComboBox1, Qt::Key_Down);
    EXPECT_EQ(form_->ComboBox1->currentIndex(), 0);
    EXPECT_EQ(form_->RadioGroup1->ItemIndex(), 4);
    EXPECT_EQ(form_->Edit4->text(), QStringLiteral("11"));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SelectorEndSelectsNothingTest,
    ::testing::Values(
        SelectorEndCase{"Leaving", [](TForm1& form) { form.Memo1->setFocus(); }},
        SelectorEndCase{"Enter",
                        [](TForm1& form) { QTest::keyClick(form.ComboBox1, Qt::Key_Return); }},
        SelectorEndCase{"EnterOnTheTextBox",
                        [](TForm1& form) {
                            QTest::keyClick(form.ComboBox1->lineEdit(), Qt::Key_Enter);
                        }},
        SelectorEndCase{"LeavingAfterEnter",
                        [](TForm1& form) {
                            // Two ends in a row: the focus loss must not select or recall what
                            // Enter left alone.
                            QTest::keyClick(form.ComboBox1, Qt::Key_Return);
                            form.Memo1->setFocus();
                        }}),
    test_support::RowName());

// --- Number boxes and the input method -----------------------------------------------------

bool AcceptsInputMethodText(QWidget* widget) {
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImHints);
    QApplication::sendEvent(widget, &query);
    // sendEvent returns only after the widget has filled in its answers. A question left
    // unanswered yields an invalid value, which reads as false.
    return query.value(Qt::ImEnabled).toBool();
}

TEST_F(RealInputTest, NumberBoxesTellTheInputMethodTheyTakeNoText) {
    TForm1& form = Open();
    for (QLineEdit* box : {form.Edit0, form.Edit00, form.Edit1, form.Edit2, form.Edit3, form.Edit4,
                           form.Edit5, form.Edit6, form.Edit7}) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_FALSE(AcceptsInputMethodText(box));
        EXPECT_FALSE(box->testAttribute(Qt::WA_InputMethodEnabled));
        EXPECT_TRUE(box->inputMethodHints() & Qt::ImhPreferLatin);
    }
    // These fields do take text, which shows that the helper can return true and that the refusal
    // is confined to the number boxes.
    EXPECT_TRUE(AcceptsInputMethodText(form.Edit8));
    EXPECT_TRUE(AcceptsInputMethodText(form.ComboBox1));
    EXPECT_TRUE(AcceptsInputMethodText(form.Memo1));
}

TEST_F(RealInputTest, NumberBoxesStillAnswerTheOtherQuestions) {
    TForm1& form = Open();
    Type(form.Edit1, QStringLiteral("80"));
    // ImEnabled is left out on purpose: the boxes' special answer to that question must not
    // swallow the others, such as the current text.
    QInputMethodQueryEvent query(Qt::ImSurroundingText | Qt::ImHints);
    QApplication::sendEvent(form.Edit1, &query);
    EXPECT_EQ(query.value(Qt::ImSurroundingText).toString(), QStringLiteral("80"));
    EXPECT_TRUE(query.value(Qt::ImHints).toInt() & Qt::ImhPreferNumbers);
}

// --- Choosing the input context ------------------------------------------------------------

struct InputContextCase : test_support::NamedCase<InputContextCase> {
    const char* qtImModule;
    const char* xmodifiers;
    const char* chosen;  // empty: QT_IM_MODULE is left as it is
};

class InputContextTest : public ::testing::TestWithParam<InputContextCase> {};

TEST_P(InputContextTest, ChosenFromXmodifiersOnlyWhenQtImModuleIsUnset) {
    const InputContextCase& c = GetParam();
    // Both values are passed as arguments, so the rows need not touch the process environment.
    EXPECT_EQ(InputContextFor(c.qtImModule, c.xmodifiers), c.chosen);
}

// The rows fix how the value is read: items are split at "@", so "@foo=bar@im=ibus@x=y" yields
// ibus from its middle item. Case and a trailing blank are ignored and fcitx5 maps to fcitx, but
// ibusx matches nothing. Any non-empty module, even "none", wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputContextTest,
    ::testing::Values(InputContextCase{"Ibus", "", "@im=ibus", "ibus"},
                      InputContextCase{"Fcitx", "", "@im=fcitx", "fcitx"},
                      InputContextCase{"Fcitx5", "", "@im=fcitx5", "fcitx"},
                      InputContextCase{"NameInCapitals", "", "@im=IBus", "ibus"},
                      InputContextCase{"OtherModifiersAround", "", "@foo=bar@im=ibus@x=y", "ibus"},
                      InputContextCase{"TrailingBlank", "", "@im=fcitx ", "fcitx"},
                      InputContextCase{"QtImModuleWins", "fcitx", "@im=ibus", ""},
                      InputContextCase{"QtImModuleNoneKept", "none", "@im=ibus", ""},
                      InputContextCase{"NoXmodifiers", "", "", ""},
                      InputContextCase{"OtherInputMethod", "", "@im=kinput2", ""},
                      InputContextCase{"NameThatOnlyBeginsAlike", "", "@im=ibusx", ""},
                      InputContextCase{"NoImItem", "", "@locale=ja", ""}),
    test_support::RowName());

TEST(ChooseInputContextTest, SetsQtImModuleFromXmodifiers) {
    // The environment is shared by the whole process, so both values are saved for the tests that
    // run later.
    const QByteArray savedModule = qgetenv("QT_IM_MODULE");
    const QByteArray savedModifiers = qgetenv("XMODIFIERS");
    qunsetenv("QT_IM_MODULE");
    qputenv("XMODIFIERS", "@im=fcitx");
    ChooseInputContext();
    EXPECT_EQ(qgetenv("QT_IM_MODULE"), QByteArray("fcitx"));
    // XMODIFIERS still names fcitx here, so the second call faces a real conflict and a plain
    // overwrite would show.
    qputenv("QT_IM_MODULE", "ibus");
    ChooseInputContext();
    EXPECT_EQ(qgetenv("QT_IM_MODULE"), QByteArray("ibus")) << "a set value is respected";
    // qgetenv returns a null array for an unset variable and an empty one for a variable set to
    // nothing; testing isNull restores each state exactly.
    savedModule.isNull() ? qunsetenv("QT_IM_MODULE") : qputenv("QT_IM_MODULE", savedModule);
    savedModifiers.isNull() ? qunsetenv("XMODIFIERS") : qputenv("XMODIFIERS", savedModifiers);
}

// --- Copying a message box -----------------------------------------------------------------

TEST(MessageBoxCopyTest, CtrlCCopiesTitleTextAndButtons) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tolvek"),
                    QStringLiteral("ファイル /x/tolvek.txt は開けません."), QMessageBox::Ok);
    box.addButton(QStringLiteral("再試行(&R)"), QMessageBox::AcceptRole);
    // Shown with show, not exec, which would block the test in its own event loop.
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // Known content makes a copy that never happened fail, rather than pass on text left by
    // something else.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // The key goes to the child that has the focus, as a real one would, and to the box itself if
    // none has.
    QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(
        copied.startsWith(QStringLiteral("---------------------------\nTolvek\n"
                                         "---------------------------\n"
                                         "ファイル /x/tolvek.txt は開けません.\n"
                                         "---------------------------\n")))
        << copied.toStdString();
    // Only the ampersand goes: 再試行(&R) becomes 再試行(R), followed by three blanks. The buttons are
    // looked for one by one because their order depends on the platform's layout.
    EXPECT_TRUE(copied.contains(QStringLiteral("再試行(R)   "))) << "mnemonic marks dropped";
    EXPECT_TRUE(copied.contains(QStringLiteral("OK   ")));
    EXPECT_EQ(copied, MessageBoxCopyText(box));
}

}  // namespace
}  // namespace tolvek::testing
