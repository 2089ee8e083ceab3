// The data files under odd content and outside changes: NUL bytes, control characters pasted
// into a name, files changed on disk while the window is open, a huge stored window size, and
// saves that fail and are tried again.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QtTest/QTest>
#include <cerrno>
#include <string>

#include "app/controls.h"
#include "form_fixture.h"
#include "support/cases.h"

namespace tolvek::testing {
namespace {

using namespace std::string_literals;

// --- NUL bytes --------------------------------------------------------------------------------

struct NulCase : test_support::NamedCase<NulCase> {
    std::string before;  // the file
    // Counts the names in front of the first NUL byte that still have an entry: in InsideALine the
    // cut-off B has lost its "=", so 1 and not 2.
    int listed;          // names listed at start-up
    std::string after;   // the file after storing E with meet 5
};

class NulByteTest : public FormTest, public ::testing::WithParamInterface<NulCase> {};

TEST_P(NulByteTest, RosterIsReportedAndNothingAfterTheNulIsLost) {
    const NulCase& row = GetParam();
    WriteFile(RosterPath(), row.before);
    // Queued before Open, because the report appears while Open runs and the watcher fails the
    // test on a box it has no answer for.
    dialogs_->Expect("OK");
    TForm1& form = Open();
    ASSERT_EQ(dialogs_->Seen().size(), 1u);
    EXPECT_TRUE(dialogs_->Seen()[0].text.startsWith(
        QStringLiteral("ファイル %1 には読み進められないバイト (NUL) があります.\n")
            .arg(QString::fromStdString(RosterPath()))))
        << dialogs_->Seen()[0].text.toStdString();
    EXPECT_EQ(form.ComboBox1->count(), row.listed);

    Type(form.Edit8, "E");
    Type(form.Edit4, "5");
    ClickCalculate();
    ASSERT_TRUE(Close());
    // The new line goes in just before the first NUL byte, and the bytes from there on follow
    // unchanged. In InsideALine the text in front ends in an unfinished "B", so it gets a line end
    // first: "B\r\n", then "E=1 5 0 0 0\r\n", then the NUL and the rest.
    EXPECT_EQ(ReadFile(RosterPath()), row.after);

    // The new player is read again, before the NUL byte.
    dialogs_->Expect("OK");
    Open();
    EXPECT_EQ(form_->ComboBox1->count(), row.listed + 1);
    EXPECT_EQ(form_->ComboBox1->itemText(row.listed), QStringLiteral("E"));
}

// The suffix s keeps the full length of each literal; converted from a plain literal, the string
// would end at its first NUL byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, NulByteTest,
    ::testing::Values(
        NulCase{
            "InsideALine", "A=1 1 1 1 1\r\nB\0=2 2 2 2 2\r\nC=3 3 3 3 3\r\nD=4 4 4 4 4\r\n"s, 1,
            "A=1 1 1 1 1\r\nB\r\nE=1 5 0 0 0\r\n\0=2 2 2 2 2\r\nC=3 3 3 3 3\r\nD=4 4 4 4 4\r\n"s},
        NulCase{"AtTheStart", "\0A=1 1 1 1 1\r\nB=2 2 2 2 2"s, 0,
                "E=1 5 0 0 0\r\n\0A=1 1 1 1 1\r\nB=2 2 2 2 2"s},
        NulCase{"AfterALineEnd", "A=1 1 1 1 1\r\n\0\0\xFF"s, 1,
                "A=1 1 1 1 1\r\nE=1 5 0 0 0\r\n\0\0\xFF"s}),
    test_support::RowName());

using NulTemplateTest = FormTest;

// The report is built from the part before the NUL byte only, while the save must give back all
// the bytes, the hidden line included.
TEST_F(NulTemplateTest, IsReportedAndWrittenBackWhole) {
    const std::string templ = "[name] x\r\n\0[bat] hidden\r\n"s;
    WriteFile(TemplatePath(), templ);
    dialogs_->Expect("OK");
    Open();
    ASSERT_EQ(dialogs_->Seen().size(), 1u);
    EXPECT_TRUE(dialogs_->Seen()[0].text.contains(QString::fromStdString(TemplatePath())));
    Type(form_->Edit8, "Z");
    ClickCalculate();
    EXPECT_EQ(MemoText(), QStringLiteral("Z x\r\n")) << "the template ends at the NUL byte";
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(TemplatePath()), templ);
}

// --- Control characters in names --------------------------------------------------------------

using ControlCharacterTest = FormTest;

// Real key presses take the text through the box's own paste handling, and Ctrl+A first makes it
// replace what was there. The clipboard keeps the text afterwards.
void Paste(QWidget* box, const QString& text) {
    QApplication::clipboard()->setText(text);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

TEST_F(ControlCharacterTest, AMultiLinePasteIntoTheNameBoxStoresOneLine) {
    TForm1& form = Open();
    Paste(form.Edit8, QStringLiteral("Inj\r\nEvil 5 999 999 999 999\r\nX\x01\x7F"));
    // A precondition: if the box itself dropped the breaks, the checks below would say nothing
    // about how a name is stored.
    ASSERT_TRUE(TextOf(form.Edit8).find('\n') != std::string::npos)
        << "the box holds the pasted line breaks";
    ClickCalculate();
    // Each control character becomes one space instead of vanishing: CR and LF give the two spaces
    // after Inj, \x01 and \x7F the two after X.
    const QString stored = QStringLiteral("Inj  Evil 5 999 999 999 999  X  ");
    EXPECT_TRUE(MemoText().startsWith(stored + QStringLiteral(" アベレージヒッター\r\n")))
        << "the report shows the name as stored";
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()),
              BuiltInRoster().Text() + stored.toStdString() + "=1 0 0 0 0\r\n");

    TForm1& again = Open();
    EXPECT_EQ(again.ComboBox1->count(), 4) << "one stored player, not three";
}

// A pasted player line of its own holds "=", which no name may hold: nothing is stored, and the
// report still names what was pasted, on one line.
TEST_F(ControlCharacterTest, AMultiLinePasteHoldingAPlayerLineStoresNothing) {
    TForm1& form = Open();
    Paste(form.Edit8, QStringLiteral("Inj\r\nEvil=5 999 999 999 999\r\nX\x01\x7F"));
    dialogs_->Expect(QStringLiteral("OK"));
    ClickCalculate();
    EXPECT_TRUE(MemoText().startsWith(
        QStringLiteral("Inj  Evil=5 999 999 999 999  X   アベレージヒッター\r\n")))
        << MemoText().toStdString();
    ASSERT_TRUE(Close());
    TForm1& again = Open();
    EXPECT_EQ(again.ComboBox1->count(), 3) << "no player stored";
    EXPECT_FALSE(again.RosterList()->Find("Evil"));
}

// CR, LF and the tab each turn into one space, and a [bat] inside the pasted text is filled in as
// in a template, here with 0. So "Sel\r\n[bat]\tX" comes out as "Sel  0 X".
TEST_F(ControlCharacterTest, TheSelectorsTextInTheReportHasNoLineBreak) {
    TForm1& form = Open();
    Paste(form.ComboBox1->lineEdit(), QStringLiteral("Sel\r\n[bat]\tX"));
    ClickCalculate();
    EXPECT_TRUE(MemoText().startsWith(QStringLiteral("Sel  0 X アベレージヒッター\r\n")))
        << MemoText().toStdString();
}

// --- Files changed on disk while the window is open -------------------------------------------

using ChangedOnDiskTest = FormTest;

// The bare LF must survive as well: it shows that the file was not written again with CR LF line
// ends.
TEST_F(ChangedOnDiskTest, ATemplateEditedMeanwhileIsLeftAsItIs) {
    WriteFile(TemplatePath(), "[name] old\r\n");
    Open();
    WriteFile(TemplatePath(), "[name] edited by hand\n");
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(TemplatePath()), "[name] edited by hand\n");
}

TEST_F(ChangedOnDiskTest, ATemplateCreatedMeanwhileIsLeftAsItIs) {
    Open();
    WriteFile(TemplatePath(), "[name] from the other instance\r\n");
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(TemplatePath()), "[name] from the other instance\r\n");
}

// The lines on disk win at the save: Gone stays deleted, Both keeps 5 9 9 9 9 instead of this
// session's 1 0 0 0 0, and only Mine is added at the end. Bare LF line ends become CR LF on the
// way.
TEST_F(ChangedOnDiskTest, ARosterChangedMeanwhileKeepsItsLinesAndGainsTheNewPlayers) {
    WriteFile(RosterPath(), "Old=2 1 1 1 1\r\nGone=3 1 1 1 1\r\n");
    Open();
    Type(form_->Edit8, "Mine");
    ClickCalculate();
    Type(form_->Edit8, "Both");
    ClickCalculate();
    WriteFile(RosterPath(), "Old=2 1 1 1 1\nTheirs=4 2 2 2 2\nBoth=5 9 9 9 9\n");
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()),
              "Old=2 1 1 1 1\r\nTheirs=4 2 2 2 2\r\nBoth=5 9 9 9 9\r\nMine=1 0 0 0 0\r\n");
}

// --- Window size ------------------------------------------------------------------------------

using ScreenFitTest = FormTest;

TEST_F(ScreenFitTest, AHugeStoredSizeIsCutToTheScreen) {
    WriteFile(SettingsPath(), "[Main]\r\nWidth=100000\r\nHeight=100000\r\n");
    TForm1& form = Open();
    const QSize available = form.screen()->availableGeometry().size();
    // The frame is the window manager's, known only once the window is shown; the window's own
    // part fits the screen.
    EXPECT_LE(form.geometry().width(), available.width());
    EXPECT_LE(form.geometry().height(), available.height());
    // 480 by 320 is the client size used when no settings are stored, and the cut must not go
    // below it. This needs a screen with room for that much.
    EXPECT_GE(form.Client()->width(), 480) << "the stored size is applied as far as it fits";
    EXPECT_GE(form.Client()->height(), 320);
}

// --- Saves that fail --------------------------------------------------------------------------

using FailedSaveRetryTest = FormTest;

TEST_F(FailedSaveRetryTest, RetryWritesWhatTheFailedSaveCouldNot) {
    WriteFile(RosterPath(), "Old=2 1 1 1 1\r\n");
    Open();
    Type(form_->Edit8, "New");
    Type(form_->Edit4, "7");
    ClickCalculate();
    int failures = 0;
    // The count goes up only for a replace of the roster, since && stops at the first false part.
    // The first such call sees 0 and fails; the retry sees 1 and goes through, leaving 2. The hook
    // refers to this local variable, so it must not be called after the test body ends.
    SetFileFaultHook([this, &failures](FileOperation operation, const std::string& path) {
        return operation == FileOperation::Replace && path == RosterPath() && failures++ == 0;
    });
    dialogs_->Expect("OK");
    dialogs_->Expect(QStringLiteral("再試行"));
    EXPECT_TRUE(form_->close());
    EXPECT_EQ(dialogs_->Seen().size(), 2u);
    EXPECT_EQ(failures, 2) << "one failed save, one retry";
    EXPECT_EQ(ReadFile(RosterPath()), "Old=2 1 1 1 1\r\nNew=1 7 0 0 0\r\n");
}

TEST_F(FailedSaveRetryTest, AFailedFlushBeforeTheRenameKeepsTheOldFile) {
    WriteFile(RosterPath(), "Old=2 1 1 1 1\r\n");
    Open();
    Type(form_->Edit8, "New");
    ClickCalculate();
    // The fault strikes while the new bytes are not yet under the roster's name, so the old roster
    // must still be whole.
    FailOn(FileOperation::Flush, RosterPath());
    ASSERT_NO_FATAL_FAILURE(CloseAfterAFailedSave(
        QStringLiteral("保存せずに終了"), true,
        FileReport(QStringLiteral("ストリームへの書き込みエラー"), RosterPath(), EIO)));
    EXPECT_EQ(ReadFile(RosterPath()), "Old=2 1 1 1 1\r\n");
    // QDir::Hidden brings in names with a leading dot, and the filter matches .tmp anywhere in a
    // name.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Hidden | QDir::Files).filter(".tmp"),
              QStringList());
}

TEST_F(FailedSaveRetryTest, AnUnreadableSettingsFileIsNotOverwritten) {
    const std::string settings = "[Main]\r\nWidth=500\r\n[Mine]\r\nKept=1\r\n";
    WriteFile(SettingsPath(), settings);
    // Set after WriteFile and before Open, so the window starts without having seen the stored
    // values. Saving its own would lose Width=500 and the [Mine] section; the save must therefore
    // refuse, and the failure is first reported at close.
    FailOn(FileOperation::Read, SettingsPath());
    Open();
    EXPECT_TRUE(dialogs_->Seen().empty());
    ASSERT_NO_FATAL_FAILURE(CloseAfterAFailedSave(
        QStringLiteral("保存せずに終了"), true,
        FileReport(
            QStringLiteral("%1 に書き込めません").arg(QString::fromStdString(SettingsPath())),
            SettingsPath(), EIO)));
    HealFiles();
    EXPECT_EQ(ReadFile(SettingsPath()), settings);
}

}  // namespace
}  // namespace tolvek::testing
