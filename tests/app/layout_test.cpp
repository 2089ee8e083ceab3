// The packed layout: rows of labels and number boxes under the type selector, then the name
// box, the selector and the output, measured from the controls' own sizes; the anchors keep it
// when the window is resized.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <initializer_list>

#include "app/controls.h"
#include "form_fixture.h"

namespace tolvek::testing {
namespace {

// Checks where the window's controls stand by recomputing each expected position from the
// controls' current heights and widths, so no size that depends on the font or style is written
// down. A test opens the window, brings it to some client size and calls ExpectPacked, which walks
// down the rows and then across the columns. ExpectPacked reads the live window, so it runs after
// the window is shown at its final size, which the tests assert first. The resize test compares
// with geometry saved before the resize instead.
class LayoutTest : public FormTest {
protected:
    // Builds the window as Open() does, but gives it another client size before it is shown.
    TForm1& OpenWithClientSize(int width, int height) {
        form_ = std::make_unique<TForm1>(ExecutablePath());
        // The size has to be set between construction and show(). Set later, it would exercise the
        // resize of a visible window, which the anchor test covers.
        form_->SetClientSize(width, height);
        form_->show();
        // ASSERT_TRUE does not compile here: it returns without a value, and this function returns
        // a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        return *form_;
    }

    // Checks every placement against the sizes the controls have now.
    void ExpectPacked(const TForm1& f) const {
        const int width = f.Client()->width();
        const int height = f.Client()->height();

        EXPECT_EQ(f.RadioGroup1->geometry(), QRect(0, 0, width, f.RadioGroup1->height()));

        const int row1 = f.RadioGroup1->height() + 1;
        // The list type is spelled out because labels, boxes and the button have different pointer
        // types, from which a plain braced list cannot deduce one.
        for (const QWidget* c :
             std::initializer_list<const QWidget*>{f.Label1, f.Edit1, f.Label2, f.Edit2, f.Label3,
                                                   f.Edit3, f.Label0, f.Edit0, f.Button1}) {
            EXPECT_EQ(c->y(), row1) << c->objectName().toStdString();
        }
        const int row2 = row1 + f.Edit1->height() + 1;
        for (const QWidget* c : {f.Label4, f.Label5, f.Label6, f.Label7, f.Label00}) {
            EXPECT_EQ(c->y(), row2) << c->objectName().toStdString();
        }
        for (const QWidget* c : {f.Edit4, f.Edit5, f.Edit6, f.Edit7, f.Edit00}) {
            EXPECT_EQ(c->y(), row2) << c->objectName().toStdString();
        }
        const int nameTop = row2 + f.Edit4->height() + 1;
        EXPECT_EQ(f.Edit8->geometry(), QRect(0, nameTop, width, f.Edit8->height()));
        const int selectorTop = nameTop + f.Edit8->height() + 1;
        EXPECT_EQ(f.ComboBox1->geometry(), QRect(0, selectorTop, width, f.ComboBox1->height()));
        const int memoTop = selectorTop + f.ComboBox1->height() + 1;
        EXPECT_EQ(f.Memo1->geometry(), QRect(0, memoTop, width, height - memoTop))
            << "the output fills the rest of the client area";

        // Columns, shared by both rows and measured on the first row (and Label7).
        struct Column {
            const QWidget* first;
            const QWidget* second;
            // The control whose width moves x on to the next column. The other row's control can
            // be narrower without shifting anything.
            const QWidget* measured;
        };
        const Column columns[] = {
            {f.Label1, f.Label4, f.Label1}, {f.Edit1, f.Edit4, f.Edit1},
            {f.Label2, f.Label5, f.Label2}, {f.Edit2, f.Edit5, f.Edit2},
            {f.Label3, f.Label6, f.Label3}, {f.Edit3, f.Edit6, f.Edit3},
            {f.Label0, f.Label7, f.Label7}, {f.Edit0, f.Edit7, f.Edit7},
        };
        // Starts 2 pixels from the left edge and leaves 2 after each column: a Label1 20 pixels
        // wide puts Edit1 at 2 + 20 + 2 = 24.
        int x = 2;
        for (const Column& column : columns) {
            EXPECT_EQ(column.first->x(), x) << column.first->objectName().toStdString();
            EXPECT_EQ(column.second->x(), x) << column.second->objectName().toStdString();
            x += column.measured->width() + 2;
        }
        EXPECT_EQ(f.Button1->x(), x);
        // QRect::right() is the last pixel inside, left + width - 1, so adding 1 gives the edge
        // just past it: 478 in a client area 480 wide.
        EXPECT_EQ(f.Button1->geometry().right() + 1, width - 2)
            << "the button ends 2 pixels before the right edge";
        EXPECT_EQ(f.Label00->x(), x);
        EXPECT_EQ(f.Edit00->x(), x + f.Label00->width() + 2);
    }
};

TEST_F(LayoutTest, DefaultWindowIsPackedBelowTheTypeSelector) {
    TForm1& form = Open();
    ASSERT_EQ(form.Client()->size(), QSize(480, 320));
    ExpectPacked(form);
    // bottom() is also the last pixel inside, so + 1 would mean touching and + 2 leaves exactly
    // one pixel free.
    EXPECT_EQ(form.Memo1->geometry().top(), form.ComboBox1->geometry().bottom() + 2)
        << "one free pixel between the selector and the output";
    EXPECT_EQ(form.Memo1->geometry().bottom() + 1, form.Client()->height());
}

TEST_F(LayoutTest, ColumnOfTheSecondRowFollowsTheFirstRowsLabel) {
    TForm1& form = Open();
    // "ミ" is narrower than "打", yet the meet box stands exactly under the batting box.
    ASSERT_LT(form.Label4->width(), form.Label1->width());
    EXPECT_EQ(form.Edit4->x(), form.Edit1->x());
    EXPECT_EQ(form.Edit4->x(), form.Label1->x() + form.Label1->width() + 2);
    // Rules out packing the second row by its own labels, which would put Edit4 exactly at this
    // sum. The check only tells the two apart while Label4 is the narrower label, hence the
    // assertion above.
    EXPECT_GT(form.Edit4->x(), form.Label4->x() + form.Label4->width() + 2);
}

TEST_F(LayoutTest, ClientSizeFromTheSettingsFileStretchesTheWideControls) {
    // Must come before Open(), because the start-up sequence that runs there reads the size.
    WriteFile(SettingsPath(), "[Main]\r\nWidth=700\r\nHeight=500\r\n");
    TForm1& form = Open();
    ASSERT_EQ(form.Client()->size(), QSize(700, 500));
    ExpectPacked(form);
    EXPECT_EQ(form.Memo1->width(), 700);
    EXPECT_EQ(form.Button1->geometry().right() + 1, 698);
}

TEST_F(LayoutTest, ClientSizeSetBeforeShowingIsPacked) {
    TForm1& form = OpenWithClientSize(640, 420);
    ASSERT_EQ(form.Client()->size(), QSize(640, 420));
    ExpectPacked(form);
}

TEST_F(LayoutTest, AnchorsKeepTheLayoutWhenTheWindowIsResized) {
    TForm1& form = Open();
    const QRect batting = form.Edit1->geometry();
    const QRect total = form.Edit00->geometry();
    const int memoTop = form.Memo1->y();
    const int buttonLeft = form.Button1->x();

    // Grows the window, then shrinks it without reopening, so the second size starts from the
    // layout the first one left.
    for (const QSize size : {QSize(760, 540), QSize(500, 330)}) {
        SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
        form.SetClientSize(size.width(), size.height());
        ASSERT_EQ(form.Client()->size(), size);
        EXPECT_EQ(form.Edit1->geometry(), batting) << "controls anchored top-left stay";
        EXPECT_EQ(form.Edit00->geometry(), total);
        EXPECT_EQ(form.Button1->x(), buttonLeft);
        // With its left edge fixed, the button itself takes up the difference: going from 480 to
        // 760 makes it 280 pixels wider.
        EXPECT_EQ(form.Button1->geometry().right() + 1, size.width() - 2);
        for (const QWidget* wide :
             std::initializer_list<const QWidget*>{form.RadioGroup1, form.Edit8, form.ComboBox1}) {
            EXPECT_EQ(wide->width(), size.width()) << wide->objectName().toStdString();
        }
        EXPECT_EQ(form.Memo1->geometry(), QRect(0, memoTop, size.width(), size.height() - memoTop));
    }
}

TEST_F(LayoutTest, ShowingAgainPacksAgain) {
    TForm1& form = Open();
    form.hide();
    form.SetClientSize(620, 380);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(form.Client()->size(), QSize(620, 380));
    ExpectPacked(form);
}

}  // namespace
}  // namespace tolvek::testing
