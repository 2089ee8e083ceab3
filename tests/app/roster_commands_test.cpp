// The player selector's context menu: removing a stored player and overwriting its abilities,
// on the real window, and what the roster file holds at close.

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QtTest/QTest>
#include <memory>
#include <string>

#include "app/controls.h"
#include "form_fixture.h"
#include "support/cases.h"

namespace tolvek::testing {
namespace {

using namespace std::string_literals;

const QString kDelete = QStringLiteral("選手を削除(&D)");
const QString kOverwrite = QStringLiteral("能力を上書き保存(&U)");

// 朝霧ほの 3, the first built-in player, as the file holds it.
const std::string kFirstBuiltIn = "\x92\xA9\x96\xB6\x82\xD9\x82\xCC 3=5 80 60 70 90";

enum class Opening { RightClick, MenuKey, ShiftF10 };

class SelectorMenuTest : public FormTest {
protected:
    QLineEdit* Selector() const { return form_->ComboBox1->lineEdit(); }

    // Puts `text` into the selector by typing, as the user would (a stored name recalls).
    void Select(const QString& text) {
        Selector()->setFocus();
        Selector()->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(Selector(), Qt::Key_Delete);
        } else {
            TypeInto(Selector(), text);
        }
        ASSERT_EQ(form_->ComboBox1->currentText(), text);
    }

    // Opens the selector's context menu as the user does; it is open on return.
    QMenu* OpenMenu(Opening how = Opening::RightClick) {
        Selector()->setFocus();
        switch (how) {
            case Opening::RightClick: {
                // Qt Test hands mouse events to the widget itself; the request that the window
                // system makes of a right click is sent as it would send it.
                const QPoint at = Selector()->rect().center();
                QContextMenuEvent click(QContextMenuEvent::Mouse, at, Selector()->mapToGlobal(at));
                QApplication::sendEvent(Selector(), &click);
                break;
            }
            case Opening::MenuKey:
                QTest::keyClick(Selector(), Qt::Key_Menu);
                break;
            case Opening::ShiftF10:
                QTest::keyClick(Selector(), Qt::Key_F10, Qt::ShiftModifier);
                break;
        }
        return ShownPopupMenu();
    }

    static QAction* Item(QMenu* menu, const QString& caption) {
        for (QAction* action : menu->actions()) {
            if (action->text() == caption) {
                return action;
            }
        }
        ADD_FAILURE() << "the menu has no item " << caption.toStdString();
        return nullptr;
    }

    // Opens the menu and chooses an item with the keyboard.
    void Choose(const QString& caption) {
        QMenu* menu = OpenMenu();
        ASSERT_NE(menu, nullptr);
        QAction* action = Item(menu, caption);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    }

    QStringList Entries() const {
        QStringList names;
        for (int i = 0; i < form_->ComboBox1->count(); ++i) {
            names << form_->ComboBox1->itemText(i);
        }
        return names;
    }

    QStringList Abilities() const {
        return {form_->Edit4->text(), form_->Edit5->text(), form_->Edit6->text(),
                form_->Edit7->text()};
    }
};

// --- The menu ---------------------------------------------------------------------------------

class SelectorMenuOpeningTest : public SelectorMenuTest,
                                public ::testing::WithParamInterface<Opening> {};

TEST_P(SelectorMenuOpeningTest, PutsTheRosterCommandsAboveTheEditingItems) {
    Open();
    Select(QStringLiteral("朝霧ほの 3"));
    QMenu* menu = OpenMenu(GetParam());
    ASSERT_NE(menu, nullptr);
    QStringList captions;
    for (const QAction* action : menu->actions()) {
        captions << (action->isSeparator() ? QStringLiteral("--") : action->text());
    }
    // The rest is the text box's own menu, as it stands, except that an item with the letter of
    // one of the roster's commands (Undo's U) shows none: the Japanese "元に戻す(&U)" loses its
    // bracketed letter altogether, an English "&Undo" its underline. The roster's own undo and
    // redo, with nothing to take yet, come after delete and overwrite.
    std::unique_ptr<QMenu> own(Selector()->createStandardContextMenu());
    const QString undo = QStringLiteral("元に戻す(&Z)");
    const QString redo = QStringLiteral("やり直す(&Y)");
    QStringList expected{kDelete, kOverwrite, undo, redo, QStringLiteral("--")};
    for (const QAction* action : own->actions()) {
        QString text = action->isSeparator() ? QStringLiteral("--") : action->text();
        const QKeySequence letter = QKeySequence::mnemonic(text);
        if (!letter.isEmpty() && (letter == QKeySequence::mnemonic(kDelete) ||
                                  letter == QKeySequence::mnemonic(kOverwrite) ||
                                  letter == QKeySequence::mnemonic(undo) ||
                                  letter == QKeySequence::mnemonic(redo))) {
            const qsizetype bracket = text.indexOf(QStringLiteral("(&"));
            if (bracket >= 0) {
                text.remove(bracket, 4);
            } else {
                text.remove(text.indexOf(QLatin1Char('&')), 1);
            }
        }
        expected << text;
    }
    EXPECT_EQ(captions, expected);
    EXPECT_TRUE(Item(menu, kDelete)->isEnabled());
    EXPECT_TRUE(Item(menu, kOverwrite)->isEnabled());
    menu->close();
}

INSTANTIATE_TEST_SUITE_P(Ways, SelectorMenuOpeningTest,
                         ::testing::Values(Opening::RightClick, Opening::MenuKey,
                                           Opening::ShiftF10),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Opening::RightClick:
                                     return "RightClick";
                                 case Opening::MenuKey:
                                     return "MenuKey";
                                 default:
                                     return "ShiftF10";
                             }
                         });

struct DisabledCase : test_support::NamedCase<DisabledCase> {
    QString text;
};

class SelectorMenuDisabledTest : public SelectorMenuTest,
                                 public ::testing::WithParamInterface<DisabledCase> {};

TEST_P(SelectorMenuDisabledTest, BothCommandsNeedAStoredPlayerOfThatExactName) {
    Open();
    Select(GetParam().text);
    QMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(Item(menu, kDelete)->isEnabled());
    EXPECT_FALSE(Item(menu, kOverwrite)->isEnabled());
    menu->close();
}

INSTANTIATE_TEST_SUITE_P(Names, SelectorMenuDisabledTest,
                         ::testing::Values(DisabledCase{"Empty", QString()},
                                           DisabledCase{"Unknown", QStringLiteral("Nobody")},
                                           DisabledCase{"Placeholder", QStringLiteral("選手選択")},
                                           DisabledCase{"PartOfAName", QStringLiteral("朝霧ほの")},
                                           DisabledCase{"NameAndEquals",
                                                        QStringLiteral("朝霧ほの 3=")}),
                         test_support::RowName());

TEST_F(SelectorMenuTest, ThePlaceholderShownAtStartHasNoCommands) {
    Open();
    QMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(Item(menu, kDelete)->isEnabled());
    EXPECT_FALSE(Item(menu, kOverwrite)->isEnabled());
    menu->close();
}

// --- Removing ---------------------------------------------------------------------------------

const std::string kRoster =
    "Ann=1 10 20 30 40\r\nfree text\r\n\r\nBob=2 1 2 3 4\r\nAnn=3 7 7 7 7\r\nCyd=5 5 5 5 5\r\n";

TEST_F(SelectorMenuTest, NoRemovesNothing) {
    WriteFile(RosterPath(), kRoster);
    Open();
    Select(QStringLiteral("Bob"));
    dialogs_->Expect(QStringLiteral("いいえ"));
    Choose(kDelete);
    ASSERT_EQ(dialogs_->Seen().size(), 1u);
    const SeenDialog& question = dialogs_->Seen()[0];
    EXPECT_EQ(question.title, QStringLiteral("Tolvek"));
    EXPECT_EQ(question.text, QStringLiteral("「Bob」を名簿から削除しますか?"));
    EXPECT_EQ(question.icon, QMessageBox::Question);
    EXPECT_EQ(question.buttons.size(), 2);
    EXPECT_TRUE(question.defaultButton.contains(QStringLiteral("いいえ")))
        << "Enter keeps the player";
    EXPECT_TRUE(question.escapeButton.contains(QStringLiteral("いいえ")));
    EXPECT_EQ(Entries(), (QStringList{"Ann", "Bob", "Ann", "Cyd"}));
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()), kRoster);
}

TEST_F(SelectorMenuTest, YesRemovesExactlyThatLineAndRecallsNothing) {
    WriteFile(RosterPath(), kRoster);
    Open();
    Select(QStringLiteral("Bob"));
    Type(form_->Edit4, QStringLiteral("99"));  // after the recall: must stay
    dialogs_->Expect(QStringLiteral("はい"));
    Choose(kDelete);
    EXPECT_EQ(Entries(), (QStringList{"Ann", "Ann", "Cyd"}));
    EXPECT_EQ(form_->ComboBox1->currentText(), QStringLiteral("Bob")) << "the text stays";
    EXPECT_EQ(Abilities(), (QStringList{"99", "2", "3", "4"}));

    // The player is gone for the commands and for recall.
    QMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(Item(menu, kDelete)->isEnabled());
    menu->close();
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()),
              "Ann=1 10 20 30 40\r\nfree text\r\n\r\nAnn=3 7 7 7 7\r\nCyd=5 5 5 5 5\r\n");
}

TEST_F(SelectorMenuTest, ADuplicateNameLosesItsFirstLineOnly) {
    WriteFile(RosterPath(), kRoster);
    Open();
    // Picked from the list: the second "Ann" entry; the commands still act on the first line,
    // the one recall reads.
    form_->ComboBox1->setFocus();
    form_->ComboBox1->setCurrentIndex(2);
    form_->ComboBox1->activated(2);
    ASSERT_EQ(Abilities(), (QStringList{"10", "20", "30", "40"}));
    dialogs_->Expect(QStringLiteral("はい"));
    Choose(kDelete);
    EXPECT_EQ(Entries(), (QStringList{"Bob", "Ann", "Cyd"}));
    EXPECT_EQ(form_->ComboBox1->currentText(), QStringLiteral("Ann"));

    // The other line of that name is now the one recalled and removed.
    Select(QStringLiteral("Ann"));
    EXPECT_EQ(Abilities(), (QStringList{"7", "7", "7", "7"}));
    dialogs_->Expect(QStringLiteral("はい"));
    Choose(kDelete);
    EXPECT_EQ(Entries(), (QStringList{"Bob", "Cyd"}));
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()), "free text\r\n\r\nBob=2 1 2 3 4\r\nCyd=5 5 5 5 5\r\n");
}

TEST_F(SelectorMenuTest, APlayerStoredInTheSessionCanBeRemoved) {
    Open();
    Type(form_->Edit8, QStringLiteral("New"));
    ClickCalculate();
    Select(QStringLiteral("New"));
    dialogs_->Expect(QStringLiteral("はい"));
    Choose(kDelete);
    EXPECT_EQ(form_->ComboBox1->count(), 3);
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()), BuiltInRoster().Text());
}

// --- Overwriting ------------------------------------------------------------------------------

TEST_F(SelectorMenuTest, OverwriteKeepsTheLinesPlaceAndName) {
    WriteFile(RosterPath(), kRoster);
    Open();
    Select(QStringLiteral("Bob"));
    Type(form_->Edit4, QStringLiteral("007"));
    Type(form_->Edit5, QStringLiteral("150"));
    Type(form_->Edit6, QStringLiteral(" 80"));
    Type(form_->Edit7, QStringLiteral("9"));
    // Set last: leaving the selector recalls the player whose name it shows.
    form_->RadioGroup1->SetItemIndex(4);
    Choose(kOverwrite);
    EXPECT_EQ(Entries(), (QStringList{"Ann", "Bob", "Ann", "Cyd"}));
    ASSERT_TRUE(Close());
    // The box texts as typed, as storing a new player writes them: the leading blank of " 80"
    // makes a double blank, which recall reads as one.
    EXPECT_EQ(ReadFile(RosterPath()),
              "Ann=1 10 20 30 40\r\nfree text\r\n\r\nBob=5 007 150  80 9\r\nAnn=3 7 7 7 7\r\n"
              "Cyd=5 5 5 5 5\r\n");
    TForm1& again = Open();
    Select(QStringLiteral("Bob"));
    EXPECT_EQ(again.RadioGroup1->ItemIndex(), 4);
    EXPECT_EQ(Abilities(), (QStringList{"007", "150", "80", "9"}));
}

// Boxes that would not be stored as typed are cleaned first, as a calculation cleans them, and
// show what was written: an empty box or one holding a blank would shift the line's fields.
TEST_F(SelectorMenuTest, OverwriteCleansTheAbilityBoxesAsACalculationDoes) {
    WriteFile(RosterPath(), kRoster);
    Open();
    Select(QStringLiteral("Cyd"));
    Type(form_->Edit4, QString());
    Type(form_->Edit5, QStringLiteral("1 2"));
    Type(form_->Edit6, QStringLiteral("-5"));
    Type(form_->Edit7, QStringLiteral("12"));
    Choose(kOverwrite);
    EXPECT_EQ(Abilities(), (QStringList{"0", "0", "0", "12"}));
    EXPECT_EQ(form_->Edit00->text(), QStringLiteral("12")) << "the total follows the boxes";
    EXPECT_EQ(form_->Memo1->toPlainText(), QString()) << "no report";
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()),
              "Ann=1 10 20 30 40\r\nfree text\r\n\r\nBob=2 1 2 3 4\r\nAnn=3 7 7 7 7\r\n"
              "Cyd=5 0 0 0 12\r\n");
}

TEST_F(SelectorMenuTest, OverwriteOfADuplicateNameChangesTheFirstLine) {
    WriteFile(RosterPath(), kRoster);
    Open();
    Select(QStringLiteral("Ann"));
    Type(form_->Edit4, QStringLiteral("1"));
    Choose(kOverwrite);
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()),
              "Ann=1 1 20 30 40\r\nfree text\r\n\r\nBob=2 1 2 3 4\r\nAnn=3 7 7 7 7\r\n"
              "Cyd=5 5 5 5 5\r\n");
}

// ソ is 0x83 0x5C: its second byte is the code of "\".
TEST_F(SelectorMenuTest, ANameEndingInTheByte5CIsRemovedAndOverwrittenByItsBytes) {
    const std::string so = "\x83\x5C";
    WriteFile(RosterPath(), "A" + so + "=1 1 1 1 1\r\n" + so + "=2 2 2 2 2\r\n" + so +
                                "x=3 3 3 3 3\r\n" + so + "=4 4 4 4 4\r\n");
    Open();
    Select(QStringLiteral("ソ"));
    ASSERT_EQ(Abilities(), (QStringList{"2", "2", "2", "2"}));
    Type(form_->Edit7, QStringLiteral("5"));
    Choose(kOverwrite);
    Select(QStringLiteral("ソx"));
    dialogs_->Expect(QStringLiteral("はい"));
    Choose(kDelete);
    EXPECT_EQ(dialogs_->Seen().back().text, QStringLiteral("「ソx」を名簿から削除しますか?"));
    EXPECT_EQ(Entries(), (QStringList{"Aソ", "ソ", "ソ"}));
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()),
              "A" + so + "=1 1 1 1 1\r\n" + so + "=2 2 2 2 5\r\n" + so + "=4 4 4 4 4\r\n");
}

// --- A roster file changed on disk meanwhile --------------------------------------------------

TEST_F(SelectorMenuTest, EditsReachARosterChangedOnDiskMeanwhile) {
    WriteFile(RosterPath(), "Ann=1 1 1 1 1\r\nBob=2 2 2 2 2\r\nCyd=3 3 3 3 3\r\nDee=4 4 4 4 4\r\n");
    Open();
    Select(QStringLiteral("Ann"));
    dialogs_->Expect(QStringLiteral("はい"));
    Choose(kDelete);
    Select(QStringLiteral("Bob"));
    Type(form_->Edit4, QStringLiteral("50"));
    Choose(kOverwrite);
    Select(QStringLiteral("Cyd"));
    Type(form_->Edit4, QStringLiteral("60"));
    Choose(kOverwrite);
    Select(QStringLiteral("Dee"));
    dialogs_->Expect(QStringLiteral("はい"));
    Choose(kDelete);
    Type(form_->Edit8, QStringLiteral("Eve"));
    ClickCalculate();
    // Another instance closed meanwhile: it added Tom before Bob and changed Cyd and Dee.
    WriteFile(RosterPath(),
              "Ann=1 1 1 1 1\r\nTom=5 5 5 5 5\r\nBob=2 2 2 2 2\r\nCyd=3 9 9 9 9\r\n"
              "Dee=4 9 9 9 9\r\n");
    ASSERT_TRUE(Close());
    // Ann removed, Bob overwritten in place, Tom kept; the other side's Cyd and Dee win. Eve
    // was stored with what Dee's recall had put into the boxes.
    EXPECT_EQ(ReadFile(RosterPath()),
              "Tom=5 5 5 5 5\r\nBob=2 50 2 2 2\r\nCyd=3 9 9 9 9\r\nDee=4 9 9 9 9\r\n"
              "Eve=4 4 4 4 4\r\n");
}

TEST_F(SelectorMenuTest, EditsOfTheBuiltInPlayersReachARosterCreatedMeanwhile) {
    Open();
    Select(QStringLiteral("朝霧ほの 3"));
    dialogs_->Expect(QStringLiteral("はい"));
    Choose(kDelete);
    WriteFile(RosterPath(), BuiltInRoster().Text() + "Tom=5 5 5 5 5\r\n");
    ASSERT_TRUE(Close());
    const std::string builtIn = BuiltInRoster().Text();
    EXPECT_EQ(ReadFile(RosterPath()),
              builtIn.substr(kFirstBuiltIn.size() + 2) + "Tom=5 5 5 5 5\r\n");
}

// --- The keyboard -----------------------------------------------------------------------------

// The text box is the combo box's focus proxy: on a display the keys go to the combo box, the
// application's focus widget, which hands them straight to the text box.
TEST_F(SelectorMenuTest, TheMenuKeysReachTheMenuThroughTheFocusedComboBox) {
    Open();
    Select(QStringLiteral("朝霧ほの 3"));
    ASSERT_EQ(QApplication::focusWidget(), form_->ComboBox1);
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Menu, Qt::NoModifier},
                                                              {Qt::Key_F10, Qt::ShiftModifier}};
    for (const auto& [key, modifiers] : keys) {
        QTest::keyClick(form_->ComboBox1, key, modifiers);
        QMenu* menu = ShownPopupMenu();
        ASSERT_NE(menu, nullptr) << "key " << key;
        EXPECT_TRUE(Item(menu, kDelete)->isEnabled());
        menu->close();
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    }
}

// QMenu only moves between items that share a letter, and triggers neither.
TEST_F(SelectorMenuTest, EachCommandsLetterIsItsOwnAndRunsIt) {
    WriteFile(RosterPath(), kRoster);
    Open();
    Select(QStringLiteral("Bob"));
    Type(form_->Edit4, QStringLiteral("66"));
    QMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    for (const QString& command : {kDelete, kOverwrite}) {
        const QKeySequence letter = QKeySequence::mnemonic(command);
        int sharing = 0;
        for (const QAction* action : menu->actions()) {
            sharing += QKeySequence::mnemonic(action->text()) == letter ? 1 : 0;
        }
        EXPECT_EQ(sharing, 1) << command.toStdString();
    }
    QTest::keyClick(menu, Qt::Key_U);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()),
              "Ann=1 10 20 30 40\r\nfree text\r\n\r\nBob=2 66 2 3 4\r\nAnn=3 7 7 7 7\r\n"
              "Cyd=5 5 5 5 5\r\n");
}

}  // namespace
}  // namespace tolvek::testing
