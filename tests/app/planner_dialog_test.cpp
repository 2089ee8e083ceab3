// The planner behind the menu bar's 目標 item: it starts from the window's type and cleaned
// abilities, answers as the user types, puts its counts into 打 走 守 so that 計算 reports the
// targets reached, and says plainly when there is no answer, with its button off.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <functional>
#include <set>

#include "app/controls.h"
#include "app/planner_dialog.h"
#include "form_fixture.h"
#include "modal_dialog.h"
#include "support/cases.h"

namespace tolvek::testing {
namespace {

class PlannerDialogTest : public FormTest {
protected:
    // Runs `open`, which must open the planner, then `act` on the dialog while it is open; `act`
    // must close it.
    void WithPlanner(const std::function<void()>& open,
                     const std::function<void(PlannerDialog&)>& act) {
        WhileModalDialogOpen<PlannerDialog>(open, act);
    }

    void FromMenu(const std::function<void(PlannerDialog&)>& act) {
        WithPlanner([this] { ChooseMenu(form_->GoalG1); }, act);
    }

    static void TypeTargets(PlannerDialog& d, const QStringList& texts) {
        for (qsizetype i = 0; i < texts.size(); ++i) {
            d.Targets[static_cast<std::size_t>(i)]->clear();
            QTest::keyClicks(d.Targets[static_cast<std::size_t>(i)], texts[i]);
        }
    }

    void ExpectCounts(const char* b, const char* r, const char* d) {
        EXPECT_EQ(form_->Edit1->text(), QString::fromUtf8(b));
        EXPECT_EQ(form_->Edit2->text(), QString::fromUtf8(r));
        EXPECT_EQ(form_->Edit3->text(), QString::fromUtf8(d));
    }
};

TEST_F(PlannerDialogTest, TheMenuBarHasThePlannerAfterTheCommandsAndItsLettersDiffer) {
    Open();
    const QList<QAction*> items = form_->MainMenu1->actions();
    // The three commands, the planner, the command that opens the data files' folder, the
    // player list and the ヘルプ menu.
    ASSERT_EQ(items.size(), 7);
    EXPECT_EQ(items[4], form_->DataFolderD1);
    EXPECT_EQ(items[3], form_->GoalG1);
    EXPECT_EQ(items[3]->text(), QStringLiteral("目標(&G)"));
    EXPECT_EQ(items[3]->menu(), nullptr) << "the item opens the planner at once";
    std::set<int> letters;
    for (const QAction* item : items) {
        const QKeySequence letter = QKeySequence::mnemonic(item->text());
        ASSERT_FALSE(letter.isEmpty()) << item->text().toStdString();
        EXPECT_TRUE(letters.insert(letter[0].toCombined()).second)
            << "letter of " << item->text().toStdString() << " used twice";
    }
}

TEST_F(PlannerDialogTest, StartsFromTheWindowsTypeAndCleanedAbilitiesAndLeavesTheBoxes) {
    Open();
    form_->RadioGroup1->SetItemIndex(1);
    Type(form_->Edit4, QStringLiteral("abc"));
    Type(form_->Edit5, QStringLiteral("007"));
    Type(form_->Edit6, QStringLiteral("-5"));
    Type(form_->Edit7, QStringLiteral("$10"));
    FromMenu([](PlannerDialog& d) {
        EXPECT_EQ(d.TypeIndex(), 1);
        EXPECT_EQ(d.Current[0]->text(), QStringLiteral("0"));
        EXPECT_EQ(d.Current[1]->text(), QStringLiteral("7"));
        EXPECT_EQ(d.Current[2]->text(), QStringLiteral("0"));
        EXPECT_EQ(d.Current[3]->text(), QStringLiteral("16"));
        for (QLineEdit* box : d.Targets) {
            EXPECT_TRUE(box->text().isEmpty());
        }
        EXPECT_FALSE(d.Apply->isEnabled()) << "no target yet";
        EXPECT_TRUE(d.Result->toPlainText().contains(QStringLiteral("目標を入力してください")));
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(form_->Edit4->text(), QStringLiteral("abc")) << "only 計算 cleans the boxes";
    EXPECT_EQ(form_->Edit6->text(), QStringLiteral("-5"));
    ExpectCounts("0", "0", "0");
}

TEST_F(PlannerDialogTest, TheAnswerGoesIntoTheCountsAndCalculateReachesTheTargets) {
    Open();
    form_->RadioGroup1->SetItemIndex(1);  // スラ
    Type(form_->Edit4, QStringLiteral("0"));
    FromMenu([](PlannerDialog& d) {
        TypeTargets(d, {QStringLiteral("60"), QStringLiteral("70"), QStringLiteral("50"),
                        QStringLiteral("40")});
        EXPECT_EQ(d.Result->toPlainText(),
                  QStringLiteral("打 9, 走 2, 守 3 (合計 14)\n新しい能力: ミ 60 (目標+0), "
                                 "パ 74 (目標+4), 走 50 (目標+0), 守 54 (目標+14)"));
        ASSERT_TRUE(d.Apply->isEnabled());
        QTest::mouseClick(d.Apply, Qt::LeftButton);
    });
    ExpectCounts("9", "2", "3");
    EXPECT_EQ(form_->Edit0->text(), QStringLiteral("15")) << "the total follows";
    ClickCalculate();
    const QStringList lines = MemoText().split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.value(1), QStringLiteral("打 9, 走 2, 守 3"));
    EXPECT_EQ(lines.value(3), QStringLiteral("ミ 60, パ 74, 走 50, 守 54"));
}

// Digits pasted or typed with an input method on arrive full-width; every box of the planner
// reads them as the window's number boxes do, and shows its number as they do.
TEST_F(PlannerDialogTest, FullWidthDigitsReadAsTheWindowsBoxesReadThem) {
    Open();
    form_->RadioGroup1->SetItemIndex(1);  // スラ
    Type(form_->Edit4, QStringLiteral("０"));
    EXPECT_EQ(form_->Edit4->text(), QStringLiteral("0"));
    FromMenu([](PlannerDialog& d) {
        const QString targets[] = {QStringLiteral("６０"), QStringLiteral("７０"),
                                   QStringLiteral("５０"), QStringLiteral("４０")};
        for (std::size_t i = 0; i < std::size(targets); ++i) {
            d.Targets[i]->clear();
            d.Targets[i]->insert(targets[i]);  // as a paste does
            EXPECT_EQ(d.Targets[i]->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
            EXPECT_FALSE(d.Targets[i]->testAttribute(Qt::WA_InputMethodEnabled));
        }
        EXPECT_EQ(d.Targets[1]->text(), QStringLiteral("70"));
        EXPECT_EQ(d.Result->toPlainText(),
                  QStringLiteral("打 9, 走 2, 守 3 (合計 14)\n新しい能力: ミ 60 (目標+0), "
                                 "パ 74 (目標+4), 走 50 (目標+0), 守 54 (目標+14)"));
        d.reject();
    });
}

TEST_F(PlannerDialogTest, TheAnswerFollowsTheTypeAndTheWindowTakesTheType) {
    Open();
    FromMenu([](PlannerDialog& d) {
        TypeTargets(d, {QString(), QStringLiteral("100")});
        // アベ: パ gains 5 per batting count and 3 per other count, so batting alone is fewest.
        EXPECT_TRUE(d.Result->toPlainText().startsWith(QStringLiteral("打 20, 走 0, 守 0 (合計 20)")))
            << d.Result->toPlainText().toStdString();
        // スラ: パ gains one more per count. 17 counts with 16 batting reach 100 exactly; a 17th
        // batting count would overshoot by 2, so the last count is a fielding one.
        d.Types->Item(1)->click();
        EXPECT_TRUE(d.Result->toPlainText().startsWith(QStringLiteral("打 16, 走 0, 守 1 (合計 17)")))
            << d.Result->toPlainText().toStdString();
        QTest::mouseClick(d.Apply, Qt::LeftButton);
    });
    ExpectCounts("16", "0", "1");
    EXPECT_EQ(form_->RadioGroup1->ItemIndex(), 1) << "計算 must use the plan's type";
}

TEST_F(PlannerDialogTest, TargetsAlreadyReachedNeedNoCounts) {
    Open();
    Type(form_->Edit4, QStringLiteral("50"));
    Type(form_->Edit1, QStringLiteral("7"));
    FromMenu([](PlannerDialog& d) {
        TypeTargets(d, {QStringLiteral("50")});
        EXPECT_TRUE(d.Result->toPlainText().startsWith(QStringLiteral("目標にはもう届いています")))
            << d.Result->toPlainText().toStdString();
        EXPECT_TRUE(d.Result->toPlainText().contains(QStringLiteral("ミ 50 (目標+0)")));
        QTest::mouseClick(d.Apply, Qt::LeftButton);
    });
    ExpectCounts("0", "0", "0");
}

// A pitcher 30 below the top of ミ: 守 alone as the target gives a plan (10 fielding counts lift
// ミ exactly to the top), and a 守 limit of 0 then blocks every plan, which the answer blames.
TEST_F(PlannerDialogTest, OnlyTheDefenseTargetGivesAPlanAndItsLimitIsBlamed) {
    Open();
    form_->RadioGroup1->SetItemIndex(4);
    Type(form_->Edit4, QStringLiteral("2147483617"));
    FromMenu([](PlannerDialog& d) {
        TypeTargets(d, {QString(), QString(), QString(), QStringLiteral("70")});
        EXPECT_TRUE(d.Result->toPlainText().startsWith(QStringLiteral("打 0, 走 0, 守 10 (合計 10)")))
            << d.Result->toPlainText().toStdString();
        EXPECT_TRUE(d.Result->toPlainText().contains(QStringLiteral("ミ 2147483647")));
        EXPECT_TRUE(d.Apply->isEnabled());
        QTest::keyClicks(d.Limits[2], QStringLiteral("0"));
        EXPECT_TRUE(
            d.Result->toPlainText().contains(QStringLiteral("上限の範囲の回数では目標に届きません")))
            << d.Result->toPlainText().toStdString();
        EXPECT_FALSE(d.Apply->isEnabled());
        QTest::keyClick(d.Limits[2], Qt::Key_Backspace);
        ASSERT_TRUE(d.Apply->isEnabled());
        QTest::mouseClick(d.Apply, Qt::LeftButton);
    });
    ExpectCounts("0", "0", "10");
}

struct NoAnswerCase : test_support::NamedCase<NoAnswerCase> {
    QStringList targets;
    QStringList limits;
    QString says;
};

class PlannerNoAnswerTest : public PlannerDialogTest,
                            public ::testing::WithParamInterface<NoAnswerCase> {};

TEST_P(PlannerNoAnswerTest, SaysWhyAndPutsNothingIntoTheWindow) {
    Open();
    Type(form_->Edit1, QStringLiteral("4"));
    const NoAnswerCase& c = GetParam();
    FromMenu([&](PlannerDialog& d) {
        TypeTargets(d, c.targets);
        for (qsizetype i = 0; i < c.limits.size(); ++i) {
            QTest::keyClicks(d.Limits[static_cast<std::size_t>(i)], c.limits[i]);
        }
        EXPECT_TRUE(d.Result->toPlainText().contains(c.says)) << d.Result->toPlainText().toStdString();
        EXPECT_FALSE(d.Apply->isEnabled());
        QTest::keyClick(d.Targets[0], Qt::Key_Return);
        EXPECT_TRUE(d.isVisible()) << "Enter does nothing while there is no answer";
        QTest::keyClick(d.Targets[0], Qt::Key_Escape);
    });
    ExpectCounts("4", "0", "0");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlannerNoAnswerTest,
    ::testing::Values(
        NoAnswerCase{"limits_too_low",
                     {QStringLiteral("100")},
                     {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")},
                     QStringLiteral("届きません: 上限の範囲の回数では目標に届きません")},
        NoAnswerCase{"past_the_32_bit_range",
                     {QStringLiteral("2147483647"), QStringLiteral("2147483647")},
                     {},
                     QStringLiteral("2147483647 を超えてしまいます")},
        NoAnswerCase{"target_not_a_number",
                     {QString(), QStringLiteral("7a")},
                     {},
                     QStringLiteral("目標のパ「7a」は整数として読めません。")},
        NoAnswerCase{"target_past_the_range",
                     {QStringLiteral("2147483648")},
                     {},
                     QStringLiteral("目標のミ「2147483648」は整数として読めません。")},
        NoAnswerCase{"limit_not_a_number",
                     {QStringLiteral("10")},
                     {QString(), QStringLiteral("x")},
                     QStringLiteral("走の上限「x」は整数として読めません。")},
        NoAnswerCase{"negative_limit",
                     {QStringLiteral("10")},
                     {QStringLiteral("-1")},
                     QStringLiteral("打の上限は 0 以上の整数にしてください。")}),
    test_support::RowName());

// A paste of thousands of digits is refused with its reason; the message does not quote it, and
// the dialog keeps its width, so its buttons stay on the screen.
TEST_F(PlannerDialogTest, AHugePasteIsRefusedWithItsReasonAndTheDialogKeepsItsWidth) {
    Open();
    FromMenu([](PlannerDialog& d) {
        const int width = d.width();
        d.Targets[0]->insert(QString(10000, QLatin1Char('7')));
        QApplication::processEvents();
        EXPECT_EQ(d.Result->toPlainText(),
                  QStringLiteral("目標のミは 10000 文字あり、長すぎて整数として読めません。"));
        EXPECT_FALSE(d.Apply->isEnabled());
        EXPECT_LE(d.width(), width);
        EXPECT_LE(d.minimumSizeHint().width(), width);
        d.reject();
    });
}

TEST_F(PlannerDialogTest, KeyboardOnlyAltGTabAndEnter) {
    Open();
    QApplication::setActiveWindow(form_.get());
    form_->Edit1->setFocus();
    WithPlanner(
        [this] { QTest::keyClick(form_.get(), Qt::Key_G, Qt::AltModifier); },
        [](PlannerDialog& d) {
            // Targets ミ 10 and 守 20 for アベ, typed box after box.
            // The dialog takes the focus once the system has activated it.
            ASSERT_TRUE(QTest::qWaitFor([&] {
                return QApplication::focusWidget() == d.Targets[0];
            })) << "the first target box never got the focus";
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10"));
            for (int i = 0; i < 3; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            ASSERT_EQ(QApplication::focusWidget(), d.Targets[3]);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("20"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), d.Limits[0]);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0"));
            // No batting: ミ 4 and 守 7 per fielding count.
            EXPECT_TRUE(d.Result->toPlainText().startsWith(QStringLiteral("打 0, 走 0, 守 3 (合計 3)")))
                << d.Result->toPlainText().toStdString();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
    ExpectCounts("0", "0", "3");
}

TEST_F(PlannerDialogTest, EscapeClosesAndChangesNothing) {
    Open();
    FromMenu([](PlannerDialog& d) {
        TypeTargets(d, {QStringLiteral("30")});
        ASSERT_TRUE(d.Apply->isEnabled());
        QTest::keyClick(d.Targets[0], Qt::Key_Escape);
    });
    ExpectCounts("0", "0", "0");
}

TEST_F(PlannerDialogTest, EveryBoxHasAJapaneseNameAndALabel) {
    Open();
    FromMenu([](PlannerDialog& d) {
        std::set<QString> names;
        const QList<QLabel*> labels = d.findChildren<QLabel*>();
        for (QLineEdit* box : d.findChildren<QLineEdit*>()) {
            const QString name = box->accessibleName();
            EXPECT_FALSE(name.isEmpty()) << box->objectName().toStdString();
            EXPECT_TRUE(names.insert(name).second) << name.toStdString() << " twice";
            EXPECT_TRUE(std::any_of(name.begin(), name.end(), [](QChar c) {
                return c.unicode() > 0x3000;
            })) << name.toStdString();
            EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                                    [&](const QLabel* l) { return l->buddy() == box; }))
                << name.toStdString() << " has no label";
        }
        EXPECT_EQ(names.size(), 11u);
        EXPECT_FALSE(d.Result->accessibleName().isEmpty());
        d.reject();
    });
}

}  // namespace
}  // namespace tolvek::testing
