#include <QLineEdit>
#include <QPushButton>

#include "app/controls.h"
#include "form_fixture.h"

namespace tolvek::testing {
namespace {

using CalculateTest = FormTest;

TEST_F(CalculateTest, DefaultReportForAverageHitter) {
    TForm1& form = Open();
    Type(form.Edit1, "10");
    Type(form.Edit2, "5");
    Type(form.Edit3, "3");
    ClickCalculate();
    EXPECT_EQ(MemoText(), QStringLiteral(" アベレージヒッター\r\n打 10, 走 5, 守 3\r\n"
                                         "ミ 92, パ 74, 走 74, 守 66\r\nミ 92, パ 74, 走 74, 守 66\r\n"));
}

}  // namespace
}  // namespace tolvek::testing
