// The template editor behind the output box's context menu: OK writes the template file at
// once and the next report uses it, Cancel changes nothing, placeholders go in at the cursor,
// the preview shows the report the inputs would give, and nothing is saved as "?" or over an
// unreadable file without asking.

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <string>

#include "app/controls.h"
#include "app/template_dialog.h"
#include "form_fixture.h"
#include "modal_dialog.h"
#include "support/cases.h"

namespace tolvek::testing {
namespace {

// Drives the template editor through the real output box: a context menu event opens the menu, its
// last command opens the modal dialog, and a function given by the test works on the dialog while
// it is open. Most tests then compare the template file byte for byte, and some also the report a
// calculation gives. Answers to message boxes are queued in dialogs_ before the press that raises
// them, and Seen() holds the boxes in the order they came. File failures are switched on with
// FailOn and off with HealFiles, so their place relative to Open() decides which access fails.
class TemplateDialogTest : public FormTest {
protected:
    // Opens the output box's context menu with a right click.
    QMenu* OpenMemoMenu() {
        // In a scroll area the viewport receives the mouse's context menu event, so both the event
        // and its position belong to the viewport and not to Memo1 itself.
        QWidget* viewport = form_->Memo1->viewport();
        const QPoint at = viewport->rect().center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        // sendEvent returns after the event has been handled, so the menu can be looked up
        // straight away.
        QApplication::sendEvent(viewport, &click);
        return ShownPopupMenu();
    }

    // Chooses テンプレートを編集 and runs `act` on the dialog while it is open; `act` must close
    // it.
    void EditTemplate(const std::function<void(TemplateDialog&)>& act) {
        WhileModalDialogOpen<TemplateDialog>(
            [this] {
                // A failed ASSERT in here leaves this function alone, not the test that called
                // EditTemplate.
                QMenu* menu = OpenMemoMenu();
                ASSERT_NE(menu, nullptr);
                QAction* item = menu->actions().last();
                ASSERT_EQ(item->text(), QStringLiteral("テンプレートを編集(&T)..."));
                // Return triggers the highlighted item, so the command has to be made active
                // first.
                menu->setActiveAction(item);
                QTest::keyClick(menu, Qt::Key_Return);
            },
            act);
    }

    static void Press(TemplateDialog& dialog, QDialogButtonBox::StandardButton which) {
        // The click is delivered before mouseClick returns, so a test can check the file, the
        // dialog and the boxes seen right after Press.
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
    }
};

TEST_F(TemplateDialogTest, TheMenuKeyAndShiftF10OpenTheMenuWithTheCommandLast) {
    Open();
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Menu, Qt::NoModifier},
                                                              {Qt::Key_F10, Qt::ShiftModifier}};
    for (const auto& [key, modifiers] : keys) {
        form_->Memo1->setFocus();
        QTest::keyClick(form_->Memo1, key, modifiers);
        QMenu* menu = ShownPopupMenu();
        ASSERT_NE(menu, nullptr) << "key " << key;
        EXPECT_EQ(menu->actions().last()->text(), QStringLiteral("テンプレートを編集(&T)..."));
        EXPECT_TRUE(menu->actions().last()->isEnabled());
        menu->close();
        // The second round must not find the first round's menu still up, or Shift+F10 would seem
        // to work without opening anything.
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    }
    EXPECT_EQ(form_->Memo1->toPlainText(), QString()) << "the keys typed nothing";
}

TEST_F(TemplateDialogTest, OkWritesTheFileAtOnceAndTheNextReportUsesIt) {
    WriteFile(TemplatePath(), "[name] old\n");
    Open();
    EditTemplate([](TemplateDialog& dialog) {
        // The editor shows the file's text as loaded, with its bare LF. The save below turns line
        // ends into CR LF and ends the last line too, though the text typed has no line break
        // there.
        EXPECT_EQ(dialog.Editor->toPlainText(), QStringLiteral("[name] old\n"));
        dialog.Editor->setPlainText(QStringLiteral("新 [name] [bat]\n2行目"));
        Press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(ReadFile(TemplatePath()), Sjis(QStringLiteral("新 [name] [bat]\r\n2行目\r\n")))
        << "written at once, with CR LF";
    // Edit1 feeds [bat] and Edit8 feeds [name], so the first template line becomes "新 P 4". The
    // form was not reopened, which shows that OK also replaced the template it holds in memory.
    Type(form_->Edit1, "4");
    Type(form_->Edit8, "P");
    ClickCalculate();
    EXPECT_EQ(MemoText(), QStringLiteral("新 P 4\r\n2行目\r\n"));
    ASSERT_TRUE(Close());
    // The close must leave the edited template in place and not bring back the one read at the
    // start.
    EXPECT_EQ(ReadFile(TemplatePath()), Sjis(QStringLiteral("新 [name] [bat]\r\n2行目\r\n")));
}

TEST_F(TemplateDialogTest, CancelChangesNothing) {
    WriteFile(TemplatePath(), "[name] old\n");
    Open();
    EditTemplate([](TemplateDialog& dialog) {
        dialog.Editor->setPlainText(QStringLiteral("changed [bat]"));
        Press(dialog, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(ReadFile(TemplatePath()), "[name] old\n");
    // The file alone would not show a template changed in memory; the report does, by still
    // following the old text.
    Type(form_->Edit8, "P");
    ClickCalculate();
    EXPECT_EQ(MemoText(), QStringLiteral("P old\r\n"));
}

TEST_F(TemplateDialogTest, PlaceholdersGoInAtTheCursor) {
    Open();
    EditTemplate([](TemplateDialog& dialog) {
        QStringList listed;
        for (int row = 0; row < dialog.Placeholders->count(); ++row) {
            listed << dialog.Placeholders->item(row)->text();
        }
        // The order matters as well as the content, because the rows chosen below are given by
        // number: 2 is [bat] and 16 is [d2].
        EXPECT_EQ(listed, QStringList({"[name]", "[type]", "[bat]", "[run]", "[def]", "[m0]",
                                       "[p0]", "[r0]", "[d0]", "[m1]", "[p1]", "[r1]", "[d1]",
                                       "[m2]", "[p2]", "[r2]", "[d2]"}));
        dialog.Editor->setPlainText(QStringLiteral("ab"));
        QTextCursor cursor = dialog.Editor->textCursor();
        // Position 1 lies between a and b. After the first insertion the cursor stands behind
        // [bat], so the second placeholder lands there and gives a[bat][d2]b.
        cursor.setPosition(1);
        dialog.Editor->setTextCursor(cursor);
        dialog.Placeholders->setFocus();
        dialog.Placeholders->setCurrentRow(2);
        QTest::keyClick(dialog.Placeholders, Qt::Key_Return);
        EXPECT_EQ(dialog.Editor->toPlainText(), QStringLiteral("a[bat]b"));
        dialog.Placeholders->setCurrentRow(16);
        // The button is the second way in and must act like Return in the list, using the current
        // row.
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("Insert")), Qt::LeftButton);
        EXPECT_EQ(dialog.Editor->toPlainText(), QStringLiteral("a[bat][d2]b"));
        Press(dialog, QDialogButtonBox::Cancel);
    });
}

// Keys only, as a keyboard user meets the editor: Shift+F10 and T open it, Tab reaches the
// list. Enter there inserts the placeholder; OK is the dialog's default button, and Enter must
// not reach it from the list, which would write the file without a word.
TEST_F(TemplateDialogTest, EnterInThePlaceholderListInsertsAndTheDialogStaysOpen) {
    WriteFile(TemplatePath(), "[name] old\r\n");
    Open();
    // QApplication::focusWidget() reports a widget in the active window, so the form, and later
    // the dialog, is activated before keys are sent.
    QApplication::setActiveWindow(form_.get());
    form_->Memo1->setFocus();
    const auto open = [this] {
        QTest::keyClick(form_->Memo1, Qt::Key_F10, Qt::ShiftModifier);
        QMenu* menu = ShownPopupMenu();
        ASSERT_NE(menu, nullptr);
        QTest::keyClick(menu, Qt::Key_T);
    };
    WhileModalDialogOpen<TemplateDialog>(open, [this](TemplateDialog& shown) {
        TemplateDialog* dialog = &shown;
        QApplication::setActiveWindow(dialog);
        // Keys go to whatever has the focus at that moment, as a user's would, so a wrong focus
        // change shows up as a failure here.
        const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
        ASSERT_EQ(QApplication::focusWidget(), dialog->Editor);
        // End stops at the end of the first line, before its line break. That is why the
        // placeholder is expected between "old" and the newline.
        press(Qt::Key_End);
        press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), dialog->Placeholders);
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        // Read from the list and not assumed, as the row that two Downs reach depends on where the
        // list starts. It is taken before Return, while the choice is still untouched.
        const QString chosen = dialog->Placeholders->currentItem()->text();
        press(Qt::Key_Return);
        ASSERT_TRUE(dialog->isVisible()) << "Enter in the list must not press OK";
        EXPECT_EQ(ReadFile(TemplatePath()), "[name] old\r\n") << "nothing written";
        EXPECT_EQ(dialog->Editor->toPlainText(), QStringLiteral("[name] old") + chosen + "\n");
        EXPECT_EQ(QApplication::focusWidget(), dialog->Editor) << "back to the text";
        // Enter on the keypad is the same key to the user.
        press(Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->Editor->toPlainText(),
                  QStringLiteral("[name] old") + chosen + chosen + "\n");
        press(Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible()) << "Escape closes it";
        // If Escape did not close the dialog, the modal loop would keep running; the EXPECT above
        // lets the test go on to end it here.
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
    EXPECT_EQ(ReadFile(TemplatePath()), "[name] old\r\n") << "Escape writes nothing either";
}

TEST_F(TemplateDialogTest, ThePreviewIsTheReportTheInputsWouldGiveAndNoBoxChanges) {
    Open();
    Type(form_->Edit1, "10");
    Type(form_->Edit2, "5");
    Type(form_->Edit3, "3");
    Type(form_->Edit4, "abc");
    QString preview;
    EditTemplate([&preview](TemplateDialog& dialog) {
        // Taken before the text is changed, so it shows the report for the template the form
        // opened with. That is the one the calculation uses after Cancel.
        preview = dialog.Preview->toPlainText();
        dialog.Editor->setPlainText(QStringLiteral("[m0]|[bat]|[m2]"));
        // The preview follows the editor at once, with no wait in between: [bat] is the 10 from
        // Edit1, and the line gains an ending the template text lacks.
        EXPECT_EQ(dialog.Preview->toPlainText(), QStringLiteral("0|10|92\n"));
        Press(dialog, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(preview, QStringLiteral(" アベレージヒッター\n打 10, 走 5, 守 3\n"
                                      "ミ 92, パ 74, 走 74, 守 66\nミ 92, パ 74, 走 74, 守 66\n"));
    EXPECT_EQ(form_->Edit4->text(), QStringLiteral("abc")) << "the preview cleans no box";
    ClickCalculate();
    QString report = MemoText();
    // The output box's text has CR LF and the preview LF, so the line ends are made equal before
    // the two are compared.
    report.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(report, preview) << "the calculation gives what the preview showed";
}

TEST_F(TemplateDialogTest, ACharacterShiftJisCannotHoldIsNamedAndTheTextKept) {
    WriteFile(TemplatePath(), "[name] old\r\n");
    Open();
    // One answer is queued for two presses of OK: the first is refused with a warning, the second
    // has to save without raising a box.
    dialogs_->Expect("OK");
    EditTemplate([this](TemplateDialog& dialog) {
        dialog.Editor->setPlainText(QStringLiteral("[name] 한 ～"));
        Press(dialog, QDialogButtonBox::Ok);
        ASSERT_EQ(dialogs_->Seen().size(), 1u);
        // Both 한 and ～ are outside ASCII, but the warning has to name just the one that cannot be
        // stored.
        EXPECT_TRUE(dialogs_->Seen()[0].text.startsWith(
            QStringLiteral("「한」は Shift-JIS で保存できません")))
            << dialogs_->Seen()[0].text.toStdString();
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open for the correction";
        EXPECT_EQ(dialog.Editor->toPlainText(), QStringLiteral("[name] 한 ～"));
        // Corrected, it saves; ～ is a CP932 character.
        dialog.Editor->setPlainText(QStringLiteral("[name] ～"));
        Press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(ReadFile(TemplatePath()), "[name] \x81\x60\r\n");
}

// Look-alikes that some systems' converters would store as another character's bytes are
// refused alike on every system, the warning naming them; the Japanese variants are stored
// as the character Shift-JIS holds for them.
struct LookAlikeCase : test_support::NamedCase<LookAlikeCase> {
    QString typed;
    std::string saved;  // empty: refused
};

class TemplateLookAlikeTest : public TemplateDialogTest,
                              public ::testing::WithParamInterface<LookAlikeCase> {};

TEST_P(TemplateLookAlikeTest, IsRefusedByNameOrSavedAsShiftJisHoldsIt) {
    const LookAlikeCase& row = GetParam();
    WriteFile(TemplatePath(), "[name] old\r\n");
    Open();
    // An empty `saved` marks a refused row, and it alone queues an answer; for the other rows the
    // test requires that no box appeared.
    if (row.saved.empty()) {
        dialogs_->Expect("OK");
    }
    EditTemplate([&row](TemplateDialog& dialog) {
        dialog.Editor->setPlainText(QStringLiteral("[name] ") + row.typed);
        Press(dialog, QDialogButtonBox::Ok);
        // A refusal leaves the dialog open, and it must be closed before this function ends. A
        // successful OK has closed it already.
        if (dialog.isVisible()) {
            Press(dialog, QDialogButtonBox::Cancel);
        }
    });
    if (row.saved.empty()) {
        ASSERT_EQ(dialogs_->Seen().size(), 1u);
        EXPECT_TRUE(dialogs_->Seen()[0].text.startsWith(
            QStringLiteral("「") + row.typed + QStringLiteral("」は Shift-JIS で保存できません")))
            << dialogs_->Seen()[0].text.toStdString();
        EXPECT_EQ(ReadFile(TemplatePath()), "[name] old\r\n");
    } else {
        EXPECT_TRUE(dialogs_->Seen().empty());
        EXPECT_EQ(ReadFile(TemplatePath()), "[name] " + row.saved + "\r\n");
    }
}

// The wave dash is saved as 81 60, the same bytes the fullwidth tilde gives in the test above, so
// it may come back as that other character. The yen sign is refused because a converter that turns
// it into 5C would store a backslash.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateLookAlikeTest,
    ::testing::Values(LookAlikeCase{"EmDash", QStringLiteral("—"), ""},
                      LookAlikeCase{"Overline", QStringLiteral("‾"), ""},
                      LookAlikeCase{"YenSign", QStringLiteral("¥"), ""},
                      LookAlikeCase{"WaveDash", QStringLiteral("〜"), "\x81\x60"},
                      LookAlikeCase{"MinusSign", QStringLiteral("−"), "\x81\x7C"}),
    test_support::RowName());

// After the warning the user corrects the character: it is selected in the text, which has
// the keyboard, so typing replaces it and a screen reader reads it.
TEST_F(TemplateDialogTest, TheCharacterShiftJisCannotHoldIsSelectedAfterTheWarning) {
    Open();
    dialogs_->Expect("OK");
    EditTemplate([this](TemplateDialog& dialog) {
        dialog.Editor->setPlainText(QStringLiteral("[name]\n～ 😀 한"));
        Press(dialog, QDialogButtonBox::Ok);
        ASSERT_EQ(dialogs_->Seen().size(), 1u);
        ASSERT_TRUE(dialog.isVisible());
        const QTextCursor cursor = dialog.Editor->textCursor();
        // Two characters here cannot be stored, and the first is the one selected. It takes two
        // UTF-16 units, so the selection must cover both and not split the pair.
        EXPECT_EQ(cursor.selectedText(), QStringLiteral("😀"));
        // "[name]" takes positions 0 to 5, the line break 6, ～ 7 and the space 8, so the emoji
        // starts at 9.
        EXPECT_EQ(cursor.selectionStart(), 9);
        EXPECT_EQ(dialog.focusWidget(), dialog.Editor) << "the text has the keyboard";
        Press(dialog, QDialogButtonBox::Cancel);
    });
}

TEST_F(TemplateDialogTest, AnUnreadableFileIsOverwrittenOnlyWhenTheUserConfirms) {
    const std::string mine = Sjis(QStringLiteral("[name] だけ\r\n"));
    WriteFile(TemplatePath(), mine);
    FailOn(FileOperation::Read, TemplatePath());
    // This answer is for the warning that the failed read raises while the form opens; the two
    // queued further down are for the editor's questions.
    dialogs_->Expect("OK");
    Open();
    // The file can be read and written again before the dialog opens, so the question asked there
    // comes from the failed load and not from a new failure.
    HealFiles();
    dialogs_->Expect(QStringLiteral("キャンセル"));
    dialogs_->Expect(QStringLiteral("上書き"));
    EditTemplate([this, &mine](TemplateDialog& dialog) {
        dialog.Editor->setPlainText(QStringLiteral("new [name]"));
        Press(dialog, QDialogButtonBox::Ok);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(ReadFile(TemplatePath()), mine) << "declined: the file stays";
        // The second press takes the queued 上書き answer, which writes the file and closes the
        // dialog.
        Press(dialog, QDialogButtonBox::Ok);
    });
    ASSERT_EQ(dialogs_->Seen().size(), 3u);
    // Entry 0 is the warning from opening the form; entries 1 and 2 are the declined and the
    // confirmed question.
    EXPECT_TRUE(dialogs_->Seen()[1].text.contains(QString::fromStdString(TemplatePath())));
    EXPECT_TRUE(dialogs_->Seen()[1].defaultButton.contains(QStringLiteral("キャンセル")));
    EXPECT_EQ(ReadFile(TemplatePath()), "new [name]\r\n");

    // The file now holds what the editor wrote: the next OK writes it without asking.
    EditTemplate([](TemplateDialog& dialog) {
        dialog.Editor->setPlainText(QStringLiteral("newer [name]"));
        Press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(dialogs_->Seen().size(), 3u) << "no second question";
    EXPECT_EQ(ReadFile(TemplatePath()), "newer [name]\r\n");
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(TemplatePath()), "newer [name]\r\n") << "and the close keeps it";
}

TEST_F(TemplateDialogTest, AFailedWriteIsReportedAndTheDialogKeepsTheText) {
    WriteFile(TemplatePath(), "[name] old\r\n");
    Open();
    FailOn(FileOperation::Replace, TemplatePath());
    dialogs_->Expect("OK");
    EditTemplate([this](TemplateDialog& dialog) {
        dialog.Editor->setPlainText(QStringLiteral("[name] new"));
        Press(dialog, QDialogButtonBox::Ok);
        ASSERT_EQ(dialogs_->Seen().size(), 1u);
        EXPECT_TRUE(dialogs_->Seen()[0].text.contains(QString::fromStdString(TemplatePath())));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(ReadFile(TemplatePath()), "[name] old\r\n");
        // Healing while the dialog is still open lets the same text be saved by a second OK,
        // without typing it again.
        HealFiles();
        Press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(ReadFile(TemplatePath()), "[name] new\r\n");
}

// Another instance saved its template after this one read the file: OK asks before writing
// over it, and declining keeps the dialog open with the text.
TEST_F(TemplateDialogTest, ATemplateChangedOnDiskIsOverwrittenOnlyWhenTheUserConfirms) {
    WriteFile(TemplatePath(), "[name] old\r\n");
    Open();
    const std::string theirs = "[name] theirs, saved since\r\n";
    // Written after Open(), so the form still holds the old text as what it read. Written earlier,
    // it would simply be the loaded template and nothing would be asked.
    WriteFile(TemplatePath(), theirs);
    dialogs_->Expect(QStringLiteral("キャンセル"));
    dialogs_->Expect(QStringLiteral("上書き"));
    EditTemplate([this, &theirs](TemplateDialog& dialog) {
        dialog.Editor->setPlainText(QStringLiteral("[name] mine"));
        // The queued answers are used in order: this press is declined and leaves both file and
        // text alone, the next one overwrites.
        Press(dialog, QDialogButtonBox::Ok);
        EXPECT_TRUE(dialog.isVisible()) << "declined: the dialog stays open";
        EXPECT_EQ(dialog.Editor->toPlainText(), QStringLiteral("[name] mine"));
        EXPECT_EQ(ReadFile(TemplatePath()), theirs) << "declined: the file stays";
        Press(dialog, QDialogButtonBox::Ok);
    });
    ASSERT_EQ(dialogs_->Seen().size(), 2u);
    const SeenDialog& question = dialogs_->Seen()[0];
    EXPECT_EQ(question.text,
              QStringLiteral("テンプレートのファイル %1 は、読み込んだ後に変更されています。\n"
                             "上書きすると、その変更は失われます。上書きしますか?")
                  .arg(QString::fromStdString(TemplatePath())));
    EXPECT_EQ(question.buttons,
              QStringList({QStringLiteral("上書き(&O)"), QStringLiteral("キャンセル")}));
    // Enter and Escape both lead to キャンセル, so a key pressed without reading keeps the other
    // instance's template.
    EXPECT_TRUE(question.defaultButton.contains(QStringLiteral("キャンセル")));
    EXPECT_TRUE(question.escapeButton.contains(QStringLiteral("キャンセル")));
    EXPECT_EQ(ReadFile(TemplatePath()), "[name] mine\r\n");

    // Its own write is no change on disk: the next OK writes without asking.
    EditTemplate([](TemplateDialog& dialog) {
        dialog.Editor->setPlainText(QStringLiteral("[name] mine again"));
        Press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(dialogs_->Seen().size(), 2u);
    EXPECT_EQ(ReadFile(TemplatePath()), "[name] mine again\r\n");
}

// A template file that another instance created after this one started without one.
TEST_F(TemplateDialogTest, ATemplateCreatedOnDiskIsOverwrittenOnlyWhenTheUserConfirms) {
    Open();
    // Having found no file at the start counts as a state of its own: a file that appears later is
    // a change, and OK has to ask.
    WriteFile(TemplatePath(), "[name] theirs\r\n");
    dialogs_->Expect(QStringLiteral("キャンセル"));
    EditTemplate([](TemplateDialog& dialog) {
        dialog.Editor->setPlainText(QStringLiteral("[name] mine"));
        Press(dialog, QDialogButtonBox::Ok);
        EXPECT_TRUE(dialog.isVisible());
        Press(dialog, QDialogButtonBox::Cancel);
    });
    // Closing with キャンセル asks nothing more, so the single question from OK is all that is seen.
    EXPECT_EQ(dialogs_->Seen().size(), 1u);
    EXPECT_EQ(ReadFile(TemplatePath()), "[name] theirs\r\n");
}

// What the editor accepts, pasted as a user would: "?" is a character of its own, and a NUL
// would end the template there (the file is read up to its first NUL), so it is refused and
// named like a character Shift-JIS cannot hold.
struct PastedTextCase : test_support::NamedCase<PastedTextCase> {
    QString pasted;
    std::string written;  // empty: refused, the file left as it was
    QString named;        // what the refusal names
};

class PastedTextTest : public TemplateDialogTest,
                       public ::testing::WithParamInterface<PastedTextCase> {};

TEST_P(PastedTextTest, IsSavedAsItIsOrRefusedByName) {
    const PastedTextCase& c = GetParam();
    const std::string old = "[name] old\r\n";
    WriteFile(TemplatePath(), old);
    Open();
    const bool refused = c.written.empty();
    if (refused) {
        dialogs_->Expect("OK");
    }
    EditTemplate([this, &c, refused](TemplateDialog& dialog) {
        // The text goes in through the clipboard and Ctrl+V, so the editor's own paste handling is
        // covered, which setPlainText would pass by.
        dialog.Editor->clear();
        QApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(dialog.Editor, Qt::Key_V, Qt::ControlModifier);
        // If the paste dropped the NUL or cut the text there, OK would be tried on harmless text
        // and the refusal would not be tested.
        ASSERT_EQ(dialog.Editor->toPlainText(), c.pasted) << "the paste reached the editor";
        Press(dialog, QDialogButtonBox::Ok);
        if (refused) {
            EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open for the correction";
            EXPECT_EQ(dialog.Editor->toPlainText(), c.pasted) << "nothing cut";
            Press(dialog, QDialogButtonBox::Cancel);
        }
    });
    if (refused) {
        ASSERT_EQ(dialogs_->Seen().size(), 1u);
        // A NUL has no visible form, so the warning names it by the word NUL where other
        // characters are shown themselves.
        EXPECT_TRUE(dialogs_->Seen()[0].text.startsWith(
            QStringLiteral("「%1」は Shift-JIS で保存できません").arg(c.named)))
            << dialogs_->Seen()[0].text.toStdString();
        EXPECT_EQ(ReadFile(TemplatePath()), old);
    } else {
        EXPECT_TRUE(dialogs_->Seen().empty());
        EXPECT_EQ(ReadFile(TemplatePath()), c.written);
    }
}

// A typed question mark is saved as 3F, also beside a kanji (選 is 91 49), so it cannot be taken
// for the mark of a failed conversion. The NUL rows put it within a line and alone on one, and
// both must be refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, PastedTextTest,
    ::testing::Values(
        PastedTextCase{"QuestionMark", QStringLiteral("[name]?"), "[name]\x3F\r\n", {}},
        PastedTextCase{
            "QuestionMarksAroundKanji", QStringLiteral("?選?"), "\x3F\x91\x49\x3F\r\n", {}},
        PastedTextCase{"Nul",
                       QStringLiteral("[name] a") + QChar(0) + QStringLiteral("b [bat]"),
                       {},
                       QStringLiteral("NUL")},
        PastedTextCase{"NulOnALineOfItsOwn",
                       QStringLiteral("[name]\n") + QChar(0) + QStringLiteral("\n[bat]"),
                       {},
                       QStringLiteral("NUL")}),
    test_support::RowName());

// Saving from the dialog would drop what follows a NUL byte in the file: asked first, too.
TEST_F(TemplateDialogTest, AFileWithANulByteIsOverwrittenOnlyWhenTheUserConfirms) {
    // The length is given because a string built from the literal alone would end at the NUL: 10
    // bytes stand before it, then the NUL, then 8 more, 19 in all.
    const std::string held = std::string("[name] x\r\n\0hidden\r\n", 19);
    WriteFile(TemplatePath(), held);
    // The NUL is already reported while the form opens, so this answer has to be queued before
    // Open(); the one after it is for the question that OK raises.
    dialogs_->Expect("OK");
    Open();
    dialogs_->Expect(QStringLiteral("キャンセル"));
    EditTemplate([this, &held](TemplateDialog& dialog) {
        // The editor holds just the part before the NUL, which is what makes a save from here lose
        // the hidden line.
        EXPECT_EQ(dialog.Editor->toPlainText(), QStringLiteral("[name] x\n"));
        dialog.Editor->setPlainText(QStringLiteral("[name] y"));
        Press(dialog, QDialogButtonBox::Ok);
        EXPECT_TRUE(dialog.isVisible());
        Press(dialog, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(ReadFile(TemplatePath()), held);
    // The close must leave this file alone too: writing back the part that was read would shorten
    // it to its first 10 bytes.
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(TemplatePath()), held);
}

// QMenu only moves between items that share a letter, and triggers neither: the standard
// Cut item gives up its T.
TEST_F(TemplateDialogTest, TheCommandsLetterIsItsOwn) {
    Open();
    QMenu* menu = OpenMemoMenu();
    ASSERT_NE(menu, nullptr);
    const QKeySequence letter = QKeySequence::mnemonic(menu->actions().last()->text());
    // Without a letter of its own the command would match each item that has none, and the count
    // below would mean nothing.
    ASSERT_FALSE(letter.isEmpty());
    int sharing = 0;
    for (const QAction* action : menu->actions()) {
        sharing += QKeySequence::mnemonic(action->text()) == letter ? 1 : 0;
    }
    // The command itself is among the actions counted, so 1 means that no other item has its
    // letter.
    EXPECT_EQ(sharing, 1);
    menu->close();
}

}  // namespace
}  // namespace tolvek::testing
