// What a desktop user relies on beyond the calculation: the icon, names for assistive
// technology, keyboard mnemonics and Japanese input through an input method.

#include <QAccessible>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest/QTest>

#include "app/controls.h"
#include "form_fixture.h"

namespace tolvek::testing {
namespace {

using DesktopTest = FormTest;

QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

TEST_F(DesktopTest, WindowShowsTheProgramIcon) {
    Open();
    EXPECT_FALSE(form_->windowIcon().isNull());
}

TEST_F(DesktopTest, EveryBoxIsAnnouncedByItsCaption) {
    TForm1& form = Open();
    const std::pair<QLabel*, QLineEdit*> captioned[] = {
        {form.Label1, form.Edit1}, {form.Label2, form.Edit2}, {form.Label3, form.Edit3},
        {form.Label0, form.Edit0}, {form.Label4, form.Edit4}, {form.Label5, form.Edit5},
        {form.Label6, form.Edit6}, {form.Label7, form.Edit7}, {form.Label00, form.Edit00}};
    for (const auto& [label, box] : captioned) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_EQ(label->buddy(), box);
        EXPECT_TRUE(AccessibleName(box).startsWith(label->text()));
    }
    for (QWidget* named : {static_cast<QWidget*>(form.Edit8), static_cast<QWidget*>(form.ComboBox1),
                           static_cast<QWidget*>(form.Memo1)}) {
        EXPECT_FALSE(AccessibleName(named).isEmpty()) << named->objectName().toStdString();
    }
    EXPECT_NE(AccessibleName(form.Edit4), AccessibleName(form.Edit7))
        << "boxes with similar captions are told apart";
}

TEST_F(DesktopTest, ReportsAreShownInTheWindowsFont) {
    // Message boxes are windows of their own and do not take the main window's font.
    FailOn(FileOperation::Read, TemplatePath());
    WriteFile(TemplatePath(), "[name]\r\n");
    dialogs_->Expect("OK");
    TForm1& form = Open();
    ASSERT_EQ(dialogs_->Seen().size(), 1u);
    const QFont& shown = dialogs_->Seen()[0].font;
    EXPECT_EQ(shown.family(), form.font().family());
    EXPECT_EQ(shown.pixelSize(), form.font().pixelSize());
}

TEST_F(DesktopTest, MenuMnemonicsWorkFromTheKeyboard) {
    Open();
    Type(form_->Edit1, "3");
    QTest::keyClick(form_.get(), Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(form_->Edit1->text(), QStringLiteral("0")) << "Alt+C clears";
    QTest::keyClick(form_.get(), Qt::Key_X, Qt::AltModifier);
    EXPECT_FALSE(form_->isVisible()) << "Alt+X closes";
    EXPECT_TRUE(Exists(RosterPath()));
}

// An input method first shows the reading being composed (pre-edit), then commits the chosen
// text. Only the committed text is the user's typing.
TEST_F(DesktopTest, ComposingANameRecallsOnlyOnCommit) {
    WriteFile(RosterPath(), Sjis(QStringLiteral("山田=2 1 2 3 4\r\n")));
    Open();
    Type(form_->Edit8, "draft");
    QLineEdit* text = form_->ComboBox1->lineEdit();
    text->setFocus();
    text->clear();  // by the program: no recall, and nothing selected for the composition
    QInputMethodEvent composing(QStringLiteral("やまだ"), {});
    QApplication::sendEvent(text, &composing);
    EXPECT_EQ(form_->Edit4->text(), QStringLiteral("0"));
    EXPECT_EQ(form_->Edit8->text(), QStringLiteral("draft")) << "composing is not typing yet";

    QSignalSpy changes(form_->ComboBox1, &TComboBox::Change);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("山田"));
    QApplication::sendEvent(text, &commit);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(form_->RadioGroup1->ItemIndex(), 1);
    EXPECT_EQ(form_->Edit4->text(), QStringLiteral("1"));
}

TEST_F(DesktopTest, NameComposedInTheNameBoxIsStoredInShiftJis) {
    Open();
    Type(form_->Edit8, QString());
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("鈴木 一郎"));
    QApplication::sendEvent(form_->Edit8, &commit);
    ClickCalculate();
    ASSERT_TRUE(Close());
    EXPECT_NE(ReadFile(RosterPath()).find("\x97\xE9\x96\xD8 \x88\xEA\x98Y=1 0 0 0 0\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace tolvek::testing
