// The report template: read from the template file beside the executable, or built in, and
// written back at close.

#include <QLineEdit>

#include "app/controls.h"
#include "form_fixture.h"

namespace tolvek::testing {
namespace {

using TemplateTest = FormTest;

// Item index 1 gives the second type, スラッガー, and the typed "007" comes out as 7, so counts are
// printed as numbers and not as typed. The last expected line holds [NAME], which stays as it is
// because a placeholder must match in letter case too.
TEST_F(TemplateTest, EveryPlaceholderIsFilledAndOnlyExactSpellingsCount) {
    WriteFile(TemplatePath(), Fixture("all_placeholders_lf.txt"));
    TForm1& form = Open();
    form.RadioGroup1->SetItemIndex(1);
    Type(form.Edit1, "10");
    Type(form.Edit2, "5");
    Type(form.Edit3, "007");
    Type(form.Edit4, "1");
    Type(form.Edit5, "2");
    Type(form.Edit6, "3");
    Type(form.Edit7, "4");
    Type(form.Edit8, QStringLiteral("選手A"));
    ClickCalculate();
    EXPECT_EQ(MemoText(), QStringLiteral("選手A/スラッガー/10/5/7\r\n"
                                         "1 2 3 4\r\n"
                                         "86 108 86 94 = 87 110 89 98\r\n"
                                         "10 again 10, [NAME] ゼname] [other]\r\n"));
}

// No template file exists here, so the built-in text is filled. Its first line "[name] [type]"
// becomes "[bat] ..." once the name is in, and the later pass for [bat] turns that into "6 ...".
TEST_F(TemplateTest, ValueInsertedEarlierIsFilledByLaterPlaceholders) {
    Open();
    Type(form_->Edit1, "6");
    Type(form_->Edit8, "[bat]");
    ClickCalculate();
    EXPECT_TRUE(MemoText().startsWith(QStringLiteral("6 アベレージヒッター\r\n")));
}

// A template file that exists but is empty counts as a template of its own; the built-in text
// stands in only when there is no file to use.
TEST_F(TemplateTest, EmptyTemplateAppendsNothingAndMovesTheCaretToTheEnd) {
    WriteFile(TemplatePath(), "");
    Open();
    // setPlainText leaves the caret at the start, so the check for the end can pass only if the
    // calculation moves it.
    form_->Memo1->setPlainText(QStringLiteral("before"));
    ClickCalculate();
    EXPECT_EQ(MemoText(), QStringLiteral("before"));
    EXPECT_TRUE(form_->Memo1->textCursor().atEnd());
}

TEST_F(TemplateTest, BuiltInTemplateIsWrittenAtClose) {
    Open();
    ASSERT_TRUE(Close());
    EXPECT_EQ(Unicode(ReadFile(TemplatePath())),
              QStringLiteral(
                  "[name] [type]\r\n打 [bat], 走 [run], 守 [def]\r\n"
                  "ミ [m1], パ [p1], 走 [r1], 守 [d1]\r\nミ [m2], パ [p2], 走 [r2], 守 [d2]\r\n"));
}

TEST_F(TemplateTest, TemplateFileComesBackWithCrLfLineEnds) {
    const std::string lf = Fixture("all_placeholders_lf.txt");
    WriteFile(TemplatePath(), lf);
    Open();
    ASSERT_TRUE(Close());
    std::string crlf;
    for (const char c : lf) {
        // A CR goes before each LF, so "a\n" becomes "a\r\n". This holds only while the fixture
        // has bare LFs, since an existing CR would be doubled.
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    EXPECT_EQ(ReadFile(TemplatePath()), crlf);
}

TEST_F(TemplateTest, UnreadableTemplateIsReportedKeptAndNotOverwritten) {
    const std::string mine = Sjis(QStringLiteral("[name] だけ\r\n"));
    WriteFile(TemplatePath(), mine);
    FailOn(FileOperation::Read, TemplatePath());
    // The answer is queued before Open() because the report comes up while the window is starting.
    dialogs_->Expect("OK");
    Open();
    ASSERT_EQ(dialogs_->Seen().size(), 1u);
    const SeenDialog& report = dialogs_->Seen()[0];
    EXPECT_EQ(report.title, QStringLiteral("Tolvek"));
    EXPECT_EQ(report.icon, QMessageBox::Critical);
    EXPECT_EQ(
        report.text,
        FileReport(
            QStringLiteral("ファイル %1 は開けません").arg(QString::fromStdString(TemplatePath())),
            TemplatePath(), EIO));

    // The window works with the built-in template meanwhile.
    Type(form_->Edit1, "1");
    ClickCalculate();
    EXPECT_TRUE(MemoText().contains(QStringLiteral("打 1, 走 0, 守 0")));

    // Lifted before the close, so the kept bytes can't be put down to a file operation that still
    // fails. The window holds the built-in text by now, and writing that out would lose the user's
    // own template.
    HealFiles();
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(TemplatePath()), mine);
    EXPECT_TRUE(Exists(RosterPath())) << "the other files are still written";
}

}  // namespace
}  // namespace tolvek::testing
