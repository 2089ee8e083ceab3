// The window reopens where and as large as it was left: the settings file on the real window.

#include <QtTest/QTest>
#include <optional>

#include "form_fixture.h"
#include "support/cases.h"

namespace tolvek::testing {
namespace {

using SettingsTest = FormTest;

// Puts settings text on disk, opens the real form on it and checks the client size or window
// position that results. Several tests then close the form and compare the bytes written, so both
// directions of the file are covered. Size and position follow different rules: a width or height
// below the design size gives way to 480 or 320, while an edge is taken as it stands unless it is
// -99 or unreadable. The file has to be written before Open(), since each expectation rests on
// what the form finds there as it opens.
TEST_F(SettingsTest, WithoutAFileTheClientIsTheDesignSizeAndAllFourKeysAreWritten) {
    Open();
    EXPECT_EQ(form_->Client()->size(), QSize(480, 320));
    const QPoint at = form_->pos();
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(SettingsPath()), QStringLiteral("[Main]\r\nLeft=%1\r\nTop=%2\r\n"
                                                       "Width=480\r\nHeight=320\r\n")
                                            .arg(at.x())
                                            .arg(at.y())
                                            .toStdString());
}

// Width and height are text, not numbers, so that a row can hold hexadecimal, letters or nothing
// at all.
struct SizeCase : test_support::NamedCase<SizeCase> {
    const char* width;
    const char* height;
    QSize client;
};

class StoredSizeTest : public SettingsTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(StoredSizeTest, IsAppliedOnlyWhenAtLeastTheDesignSize) {
    WriteFile(SettingsPath(), std::string("[Main]\r\nWidth=") + GetParam().width +
                                  "\r\nHeight=" + GetParam().height + "\r\n");
    Open();
    EXPECT_EQ(form_->Client()->size(), GetParam().client);
}

// Each dimension is judged by itself: 479 by 400 opens as 480 by 400, so a width one too small
// costs the stored height nothing. The hexadecimal row reads 0x1E0 as 480 and 0X1F4 as 500, with
// the prefix in either case.
INSTANTIATE_TEST_SUITE_P(Values, StoredSizeTest,
                         ::testing::Values(SizeCase{"Larger", "700", "500", {700, 500}},
                                           SizeCase{
                                               "ExactlyTheDesignSize", "480", "320", {480, 320}},
                                           SizeCase{"WidthOneBelow", "479", "400", {480, 400}},
                                           SizeCase{"HeightOneBelow", "600", "319", {600, 320}},
                                           SizeCase{"Hexadecimal", "0x1E0", "0X1F4", {480, 500}},
                                           SizeCase{"Letters", "wide", "12a", {480, 320}},
                                           SizeCase{"Negative", "-800", "-1", {480, 320}},
                                           SizeCase{"Empty", "", "", {480, 320}}),
                         test_support::RowName());

struct EdgeCase : test_support::NamedCase<EdgeCase> {
    const char* file;
    std::optional<int> left;  // none: where the system placed the window
    std::optional<int> top;
};

class StoredEdgeTest : public SettingsTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(StoredEdgeTest, EachEdgeIsAppliedOnItsOwnUnlessMinus99) {
    // Where the window goes when the file names no position at all.
    WriteFile(SettingsPath(), "[Main]\r\nWidth=500\r\n");
    // This first form just measures where the system puts a window without stored edges. It is
    // dropped without Close(), and the file is replaced before the second Open().
    Open();
    const QPoint placed = form_->pos();
    form_->hide();
    form_.reset();

    WriteFile(SettingsPath(), GetParam().file);
    Open();
    // An edge without an expected value falls back to the measured one, which relies on the system
    // placing both windows alike.
    const QPoint want(GetParam().left.value_or(placed.x()), GetParam().top.value_or(placed.y()));
    // A window system may settle the position some time after the window is shown, so the check
    // polls instead of comparing once.
    EXPECT_TRUE(QTest::qWaitFor([this, want] { return form_->pos() == want; }))
        << "at " << form_->pos().x() << "," << form_->pos().y() << ", want " << want.x() << ","
        << want.y();
}

// A negative edge such as -500 is an ordinary position; -99 alone stands for none. "1x" is refused
// whole and not read as 1, and section and key names match in any case.
INSTANTIATE_TEST_SUITE_P(
    Files, StoredEdgeTest,
    ::testing::Values(
        EdgeCase{"Both", "[Main]\r\nLeft=3000\r\nTop=-500\r\n", 3000, -500},
        EdgeCase{"LeftOffTheScreenTopMinus99", "[Main]\r\nLeft=3000\r\nTop=-99\r\n", 3000,
                 std::nullopt},
        EdgeCase{"LeftOnly", "[Main]\r\nLeft=40\r\n", 40, std::nullopt},
        EdgeCase{"TopOnlyKeysInOtherCase", "[main]\r\nleft=-99\r\ntop=17\r\n", std::nullopt, 17},
        EdgeCase{"NeitherBothMinus99", "[Main]\r\nLeft=-99\r\nTop=-99\r\n", std::nullopt,
                 std::nullopt},
        EdgeCase{"NotReadable", "[Main]\r\nLeft=x\r\nTop=1x\r\n", std::nullopt, std::nullopt}),
    test_support::RowName());

TEST_F(SettingsTest, OtherContentOfTheFileIsKept) {
    WriteFile(SettingsPath(),
              "; mine\r\n[Other]\r\nKey=Value\r\n\r\n[Main]\r\nWidth=640\r\n"
              "Extra=1\r\n");
    Open();
    EXPECT_EQ(form_->Client()->width(), 640);
    form_->move(10, 20);
    ASSERT_TRUE(Close());
    // Width keeps its place because it was in the file; the three missing keys follow at the end
    // of the section, after the foreign Extra.
    EXPECT_EQ(ReadFile(SettingsPath()),
              "; mine\r\n[Other]\r\nKey=Value\r\n\r\n[Main]\r\nWidth=640\r\nExtra=1\r\n"
              "Left=10\r\nTop=20\r\nHeight=320\r\n");
}

TEST_F(SettingsTest, ClientShrunkBelowTheDesignSizeIsWrittenButNotRestored) {
    WriteFile(SettingsPath(), "[Main]\r\nWidth=600\r\nHeight=400\r\n");
    Open();
    // The limit is on the outer size, menu bar included: the client can get lower than 320.
    form_->resize(form_->minimumSize());
    ASSERT_LT(form_->Client()->height(), 320);
    EXPECT_EQ(form_->frameGeometry().size(), QSize(480, 320));
    // Taken before Close(), as the second Open() below brings up a form with a different height.
    const int lowered = form_->Client()->height();
    ASSERT_TRUE(Close());
    EXPECT_NE(ReadFile(SettingsPath()).find("Height=" + std::to_string(lowered) + "\r\n"),
              std::string::npos);
    Open();
    EXPECT_EQ(form_->Client()->size(), QSize(480, 320));
}

TEST_F(SettingsTest, UnwritableSettingsAreReportedAtTheFirstKey) {
    WriteFile(SettingsPath(), "[Main]\r\nWidth=500\r\n");
    Open();
    FailOn(FileOperation::Replace, SettingsPath());
    // A fatal failure inside the helper would otherwise end just the helper and let this test run
    // on.
    ASSERT_NO_FATAL_FAILURE(CloseAfterAFailedSave(
        QStringLiteral("保存せずに終了"), true,
        FileReport(
            QStringLiteral("%1 に書き込めません").arg(QString::fromStdString(SettingsPath())),
            SettingsPath(), EIO)));
    EXPECT_EQ(ReadFile(SettingsPath()), "[Main]\r\nWidth=500\r\n");
}

}  // namespace
}  // namespace tolvek::testing
