// What a screen reader learns about the window through Qt's accessibility interfaces: the names
// it speaks, where it is told the focus is, and the notification of each new report. The same
// interfaces feed AT-SPI on Linux; tests/desktop checks them there too.

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTableView>
#include <QSet>
#include <QtTest/QTest>
#include <memory>
#include <vector>

#include "app/accessibility.h"
#include "app/controls.h"
#include "app/planner_dialog.h"
#include "app/player_list_window.h"
#include "app/template_dialog.h"
#include "form_fixture.h"
#include "modal_dialog.h"
#include "support/cases.h"

namespace tolvek::testing {
namespace {

QAccessibleInterface* Accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

QString Text(QObject* object, QAccessible::Text which) {
    QAccessibleInterface* accessible = Accessible(object);
    return accessible ? accessible->text(which) : QString();
}

// What a screen reader speaks as the name of a control: the names of the labels it is labelled
// by when there are any, its own name otherwise.
QString SpokenName(QWidget* control) {
    QStringList labels;
    for (const auto& [label, relation] : Accessible(control)->relations(QAccessible::Label)) {
        labels << label->text(QAccessible::Name);
    }
    return labels.isEmpty() ? Text(control, QAccessible::Name) : labels.join(QLatin1Char(' '));
}

struct SeenEvent {
    QAccessible::Event type;
    QObject* object;
    QString name;
    QAccessible::Role role;
    QObject* parent;  // the object of the accessible's parent, as a screen reader finds it
};

// Records every accessibility event while it exists, as a screen reader's bridge receives them.
// Qt sends events only while assistive technology listens, which a test switches on through the
// platform's accessibility, as Qt's own tests do.
class EventRecorder {
public:
    EventRecorder() {
        instance_ = this;
        previous_ = QAccessible::installUpdateHandler(&Record);
        Platform()->setActive(true);
    }
    ~EventRecorder() {
        Platform()->setActive(false);
        QAccessible::installUpdateHandler(previous_);
        instance_ = nullptr;
    }
    std::vector<SeenEvent> Of(QAccessible::Event type) const {
        std::vector<SeenEvent> found;
        for (const SeenEvent& event : events_) {
            if (event.type == type) {
                found.push_back(event);
            }
        }
        return found;
    }
    void Clear() { events_.clear(); }
    const std::vector<SeenEvent>& All() const { return events_; }
    // What the notifications said, in order: what a screen reader speaks without a focus change.
    QStringList Announcements() const {
        QStringList said;
        for (const SeenEvent& event : Of(QAccessible::ObjectShow)) {
            if (event.role == QAccessible::Notification) {
                said << event.name;
            }
        }
        return said;
    }

private:
    static QPlatformAccessibility* Platform() {
        return QGuiApplicationPrivate::platformIntegration()->accessibility();
    }
    static void Record(QAccessibleEvent* event) {
        QAccessibleInterface* accessible = event->accessibleInterface();
        QAccessibleInterface* parent = accessible ? accessible->parent() : nullptr;
        instance_->events_.push_back({event->type(), event->object(),
                                      accessible ? accessible->text(QAccessible::Name) : QString(),
                                      accessible ? accessible->role() : QAccessible::NoRole,
                                      parent ? parent->object() : nullptr});
    }
    static inline EventRecorder* instance_ = nullptr;
    QAccessible::UpdateHandler previous_ = nullptr;
    std::vector<SeenEvent> events_;
};

class AccessibilityTest : public FormTest {
protected:
    std::vector<QLineEdit*> NumberBoxes() const {
        return {form_->Edit1, form_->Edit2, form_->Edit3, form_->Edit0, form_->Edit4,
                form_->Edit5, form_->Edit6, form_->Edit7, form_->Edit00};
    }
    QList<QRadioButton*> TypeButtons() const {
        return form_->RadioGroup1->findChildren<QRadioButton*>();
    }
    // The window over `roster` (none: no roster file) with its player list open.
    PlayerListWindow* OpenList(const std::string& roster = {}) {
        if (!roster.empty()) {
            WriteFile(RosterPath(), roster);
        }
        Open();
        form_->ListL1->trigger();
        return form_->PlayerList();
    }
    // Recalls a player of the pitcher type by typing the name into the selector.
    void RecallPitcher() {
        QLineEdit* text = form_->ComboBox1->lineEdit();
        form_->ComboBox1->setFocus();
        text->selectAll();
        QTest::keyClick(text, Qt::Key_Delete);
        TypeInto(text, QStringLiteral("pitcher"));
        ASSERT_EQ(form_->RadioGroup1->ItemIndex(), 4);
    }
};

TEST_F(AccessibilityTest, EveryNumberBoxIsSpokenUnlikeEveryOther) {
    Open();
    QSet<QString> spoken;
    for (QLineEdit* box : NumberBoxes()) {
        SCOPED_TRACE(box->objectName().toStdString());
        const QString name = SpokenName(box);
        EXPECT_FALSE(spoken.contains(name)) << "spoken like another box: " << name.toStdString();
        spoken.insert(name);
        EXPECT_GT(name.size(), 1) << "more than the one-character caption";
    }
    for (QLineEdit* total : {form_->Edit0, form_->Edit00}) {
        EXPECT_TRUE(SpokenName(total).contains(QStringLiteral("合計")))
            << total->objectName().toStdString() << " says it is a total";
    }
}

TEST_F(AccessibilityTest, CaptionsAreStillDrawnAsOneCharacter) {
    Open();
    const std::pair<QLabel*, QString> captions[] = {
        {form_->Label1, QStringLiteral("打")}, {form_->Label2, QStringLiteral("走")},
        {form_->Label3, QStringLiteral("守")}, {form_->Label0, QStringLiteral("計")},
        {form_->Label4, QStringLiteral("ミ")}, {form_->Label5, QStringLiteral("パ")},
        {form_->Label6, QStringLiteral("走")}, {form_->Label7, QStringLiteral("守")},
        {form_->Label00, QStringLiteral("計")}};
    for (const auto& [label, caption] : captions) {
        EXPECT_EQ(label->text(), caption);
        EXPECT_TRUE(SpokenName(label->buddy()).startsWith(caption));
    }
}

TEST_F(AccessibilityTest, TypeButtonsCarryTheFullTypeNames) {
    Open();
    const std::pair<QString, QString> types[] = {
        {QStringLiteral("アベ(&1)"), QStringLiteral("アベレージヒッター")},
        {QStringLiteral("スラ(&2)"), QStringLiteral("スラッガー")},
        {QStringLiteral("スピ(&3)"), QStringLiteral("スピードスター")},
        {QStringLiteral("守備(&4)"), QStringLiteral("守備職人")},
        {QStringLiteral("投手(&5)"), QStringLiteral("投手")}};
    const QList<QRadioButton*> buttons = TypeButtons();
    ASSERT_EQ(buttons.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(buttons[i]->text(), types[i].first) << "drawn caption and mnemonic stay";
        EXPECT_EQ(Text(buttons[i], QAccessible::Name), types[i].second);
    }
}

// Tab and Shift+Tab into the group, after the focus was on another button than the one a recall
// then checked.
class TabIntoTypeGroupTest : public AccessibilityTest,
                             public ::testing::WithParamInterface<Qt::Key> {};

TEST_P(TabIntoTypeGroupTest, LandsOnTheCheckedButton) {
    WriteFile(RosterPath(), "pitcher=5 1 2 3 4\r\n");
    Open();
    QApplication::setActiveWindow(form_.get());
    const QList<QRadioButton*> buttons = TypeButtons();
    QTest::mouseClick(buttons[1], Qt::LeftButton);  // スラ, which takes the focus
    ASSERT_EQ(QApplication::focusWidget(), buttons[1]);
    RecallPitcher();

    // Into the group from the output box (Tab wraps) or from the first count (Shift+Tab).
    QWidget* from = GetParam() == Qt::Key_Tab ? static_cast<QWidget*>(form_->Memo1)
                                              : static_cast<QWidget*>(form_->Edit1);
    from->setFocus();
    QTest::keyClick(from, GetParam());
    EXPECT_EQ(QApplication::focusWidget(), buttons[4]);

    // The arrow keys start from the checked button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), buttons[3]);
    EXPECT_EQ(form_->RadioGroup1->ItemIndex(), 3);
}

INSTANTIATE_TEST_SUITE_P(Keys, TabIntoTypeGroupTest,
                         ::testing::Values(Qt::Key_Tab, Qt::Key_Backtab), [](const auto& info) {
                             return info.param == Qt::Key_Tab ? "Tab" : "ShiftTab";
                         });

TEST_F(AccessibilityTest, TabIntoTheGroupStopsOnlyOnce) {
    Open();
    QApplication::setActiveWindow(form_.get());
    form_->RadioGroup1->SetItemIndex(2);
    form_->Edit1->setFocus();
    QTest::keyClick(form_->Edit1, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), TypeButtons()[2]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form_->Edit1);
}

TEST_F(AccessibilityTest, SelectorKeepsItsNameAndGivesItsTextAsValue) {
    WriteFile(RosterPath(), "pitcher=5 1 2 3 4\r\n");
    Open();
    EXPECT_EQ(Text(form_->ComboBox1, QAccessible::Name), QStringLiteral("選手選択"));
    RecallPitcher();
    EXPECT_EQ(Text(form_->ComboBox1, QAccessible::Name), QStringLiteral("選手選択"));
    EXPECT_EQ(Text(form_->ComboBox1, QAccessible::Value), QStringLiteral("pitcher"));
    QAccessibleInterface* selector = Accessible(form_->ComboBox1);
    EXPECT_EQ(selector->role(), QAccessible::ComboBox);
    ASSERT_EQ(selector->childCount(), 2);
    EXPECT_EQ(selector->child(1)->object(), form_->ComboBox1->lineEdit());
    EXPECT_EQ(selector->indexOfChild(selector->child(1)), 1);
    EXPECT_EQ(selector->child(1)->text(QAccessible::Value), QStringLiteral("pitcher"))
        << "a screen reader reads the text from the text field";
    EXPECT_TRUE(selector->state().editable);
    EXPECT_TRUE(selector->state().expandable);
}

class MenuCommandFocusTest : public AccessibilityTest,
                             public ::testing::WithParamInterface<Qt::Key> {};

TEST_P(MenuCommandFocusTest, ScreenReaderIsToldTheFocusStaysInTheBox) {
    Open();
    QApplication::setActiveWindow(form_.get());
    form_->Edit3->setFocus();
    EventRecorder recorder;
    QTest::keyClick(form_.get(), GetParam(), Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), form_->Edit3);
    const std::vector<SeenEvent> focus = recorder.Of(QAccessible::Focus);
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back().object, form_->Edit3)
        << "the last focus told is " << focus.back().name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Commands, MenuCommandFocusTest, ::testing::Values(Qt::Key_R, Qt::Key_C),
                         [](const auto& info) {
                             return info.param == Qt::Key_R ? "AltR" : "AltC";
                         });

// A screen reader that listens to the keys makes Qt post each key again after it has seen it;
// the posted Alt press must not make the menu bar take the keyboard when Alt is released.
TEST_F(AccessibilityTest, AltPressPostedAgainAfterAChordLeavesTheKeyboardInTheBox) {
    Open();
    QApplication::setActiveWindow(form_.get());
    form_->Edit3->setFocus();
    QTest::keyPress(form_->Edit3, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyClick(form_->Edit3, Qt::Key_C, Qt::AltModifier);
    QCoreApplication::postEvent(form_->Edit3,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier));
    QCoreApplication::processEvents();
    QTest::keyRelease(form_->Edit3, Qt::Key_Alt);
    EXPECT_EQ(QApplication::focusWidget(), form_->Edit3);
    QTest::keyClicks(QApplication::focusWidget(), "7");
    EXPECT_EQ(form_->Edit3->text(), QStringLiteral("07"));
}

TEST_F(AccessibilityTest, MenuClickTellsTheFocusToo) {
    Open();
    QApplication::setActiveWindow(form_.get());
    form_->Edit5->setFocus();
    EventRecorder recorder;
    ChooseMenu(form_->RunR1);
    const std::vector<SeenEvent> focus = recorder.Of(QAccessible::Focus);
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back().object, form_->Edit5);
}

TEST_F(AccessibilityTest, NewReportIsAnnouncedWithoutMovingTheFocus) {
    Open();
    QApplication::setActiveWindow(form_.get());
    Type(form_->Edit1, "10");
    Type(form_->Edit4, "80");
    form_->Edit4->setFocus();
    EventRecorder recorder;
    QTest::keyClick(form_.get(), Qt::Key_R, Qt::AltModifier);

    const std::vector<SeenEvent> shown = recorder.Of(QAccessible::ObjectShow);
    std::vector<SeenEvent> notifications;
    for (const SeenEvent& event : shown) {
        if (event.role == QAccessible::Notification) {
            notifications.push_back(event);
        }
    }
    ASSERT_EQ(notifications.size(), 1u) << "one notification per report";
    const QString said = notifications[0].name;
    EXPECT_TRUE(said.startsWith(QStringLiteral("計算しました。"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("アベレージヒッター"))) << said.toStdString();
    QString report = MemoText();
    report.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    EXPECT_EQ(said, QStringLiteral("計算しました。\n") + report.trimmed())
        << "the whole new report";
    EXPECT_EQ(QApplication::focusWidget(), form_->Edit4);

    // The focus told after the command comes before the report, so the report is not cut off.
    EXPECT_EQ(recorder.Of(QAccessible::Focus).back().object, form_->Edit4);

    recorder.Clear();
    ClickCalculate();
    EXPECT_EQ(recorder.Of(QAccessible::ObjectShow).size(), 1u) << "every report is announced";
}

TEST_F(AccessibilityTest, AnnouncerTakesNoSpaceAndIsSilentUntilTheFirstReport) {
    EventRecorder recorder;
    Open();
    auto* announcer = form_->findChild<Announcer*>();
    ASSERT_NE(announcer, nullptr);
    EXPECT_TRUE(announcer->size().isEmpty());
    EXPECT_EQ(announcer->focusPolicy(), Qt::NoFocus);
    for (const SeenEvent& event : recorder.Of(QAccessible::ObjectShow)) {
        EXPECT_NE(event.role, QAccessible::Notification) << "showing the window announces nothing";
    }
}

// Speech spells out brackets and plus signs ("left paren", "plus").
TEST_F(AccessibilityTest, NamesHoldNoSignsThatSpeechSpellsOut) {
    Open();
    for (QWidget* widget : form_->findChildren<QWidget*>()) {
        const QString name = Text(widget, QAccessible::Name);
        for (const QChar sign : QStringLiteral("()（）[]+＋")) {
            EXPECT_FALSE(name.contains(sign))
                << widget->objectName().toStdString() << ": " << name.toStdString();
        }
    }
    // Each box is still spoken by its caption first, then what the caption stands for.
    for (QLineEdit* box : NumberBoxes()) {
        const QString spoken = SpokenName(box);
        EXPECT_EQ(spoken.mid(1, 1), QStringLiteral("、")) << spoken.toStdString();
        EXPECT_GT(spoken.size(), 2) << spoken.toStdString();
    }
}

// Recorded while the menu is open: where a screen reader is told the keyboard is, and whether
// that item belongs to the menu on the screen.
struct MenuOpening {
    QMenu* menu = nullptr;
    std::vector<SeenEvent> focus;
};

class ContextMenuSpeechTest : public AccessibilityTest {
protected:
    static constexpr char kRoster[] = "pitcher=5 1 2 3 4\r\n";

    // Opens the selector's or the output box's menu with Shift+F10, with `recorder` listening.
    MenuOpening OpenByKey(QWidget* widget, EventRecorder& recorder) {
        widget->setFocus();
        recorder.Clear();
        QTest::keyClick(widget, Qt::Key_F10, Qt::ShiftModifier);
        MenuOpening opening;
        opening.menu = ShownPopupMenu();
        opening.focus = recorder.Of(QAccessible::Focus);
        return opening;
    }

    static QAction* Item(QMenu* menu, const QString& caption) {
        for (QAction* action : menu->actions()) {
            if (action->text() == caption) {
                return action;
            }
        }
        ADD_FAILURE() << "no item " << caption.toStdString();
        return nullptr;
    }

    static void CloseMenu(QMenu* menu) {
        menu->close();
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    }
};

// Qt keeps one accessible object per action, tied to the menu it was first shown in; an item
// whose accessible object belongs to a closed menu is not spoken.
TEST_F(ContextMenuSpeechTest, EachCommandIsToldAsAnItemOfTheMenuOnTheScreenEveryTime) {
    WriteFile(RosterPath(), kRoster);
    Open();
    QApplication::setActiveWindow(form_.get());
    RecallPitcher();
    EventRecorder recorder;
    const std::pair<QWidget*, QString> commands[] = {
        {form_->ComboBox1->lineEdit(), QStringLiteral("選手を削除(&D)")},
        {form_->ComboBox1->lineEdit(), QStringLiteral("能力を上書き保存(&U)")},
        {form_->Memo1, QStringLiteral("テンプレートを編集(&T)...")}};
    for (const auto& [widget, caption] : commands) {
        for (int opening = 1; opening <= 3; ++opening) {
            SCOPED_TRACE(caption.toStdString() + " opening " + std::to_string(opening));
            QMenu* menu = OpenByKey(widget, recorder).menu;
            ASSERT_NE(menu, nullptr);
            recorder.Clear();
            QAction* item = Item(menu, caption);
            ASSERT_NE(item, nullptr);
            menu->setActiveAction(item);
            const std::vector<SeenEvent> focus = recorder.Of(QAccessible::Focus);
            ASSERT_FALSE(focus.empty());
            EXPECT_EQ(focus.back().role, QAccessible::MenuItem);
            EXPECT_EQ(focus.back().parent, menu) << "told as an item of the menu shown";
            CloseMenu(menu);
        }
    }
}

TEST_F(ContextMenuSpeechTest, AMenuOpenedFromTheKeyboardStandsOnItsFirstEnabledItem) {
    WriteFile(RosterPath(), kRoster);
    Open();
    QApplication::setActiveWindow(form_.get());
    EventRecorder recorder;
    // The selector's commands are disabled while it names no stored player, then enabled.
    for (const bool recalled : {false, true}) {
        if (recalled) {
            RecallPitcher();
        }
        for (QWidget* widget : {static_cast<QWidget*>(form_->ComboBox1->lineEdit()),
                                static_cast<QWidget*>(form_->Memo1)}) {
            SCOPED_TRACE(widget->objectName().toStdString() + (recalled ? " recalled" : ""));
            const MenuOpening opened = OpenByKey(widget, recorder);
            ASSERT_NE(opened.menu, nullptr);
            QAction* first = nullptr;
            for (QAction* action : opened.menu->actions()) {
                if (!action->isSeparator() && action->isEnabled() && action->isVisible()) {
                    first = action;
                    break;
                }
            }
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(opened.menu->activeAction(), first);
            ASSERT_FALSE(opened.focus.empty()) << "told at once";
            EXPECT_EQ(opened.focus.back().object, opened.menu);
            EXPECT_EQ(opened.focus.back().role, QAccessible::MenuItem);
            EXPECT_EQ(opened.focus.back().name, QString(first->text()).remove(QLatin1Char('&')))
                << "the item itself is told";
            CloseMenu(opened.menu);
        }
    }
}

// Screen readers speak a text change of the focused control; the focus must be in the text
// before the placeholder goes in, or the insertion is not spoken.
TEST_F(AccessibilityTest, APlaceholderGoesInAfterTheFocusMovedToTheText) {
    TemplateDialog dialog(
        TStringList(), [](std::string_view) { return std::string(); },
        [](const TStringList&) { return true; }, nullptr);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EventRecorder recorder;
    const auto insertAndCheckOrder = [&](const std::function<void()>& insert) {
        recorder.Clear();
        insert();
        int focusAt = -1;
        int insertAt = -1;
        const std::vector<SeenEvent>& events = recorder.All();
        for (int i = 0; i < static_cast<int>(events.size()); ++i) {
            if (events[i].object != dialog.Editor) {
                continue;
            }
            if (events[i].type == QAccessible::Focus && focusAt < 0) {
                focusAt = i;
            }
            if (events[i].type == QAccessible::TextInserted && insertAt < 0) {
                insertAt = i;
            }
        }
        ASSERT_GE(focusAt, 0) << "the focus moves to the text";
        ASSERT_GE(insertAt, 0) << "the placeholder is inserted";
        EXPECT_LT(focusAt, insertAt) << "the focus first, then the insertion";
    };
    // Each time from the list, where the user chooses the placeholder.
    dialog.Placeholders->setCurrentRow(2);
    dialog.Placeholders->setFocus();
    insertAndCheckOrder([&] {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("Insert")),
                          Qt::LeftButton);
    });
    dialog.Placeholders->setFocus();
    insertAndCheckOrder([&] {
        // A button's mnemonic clicks it a moment later, as the button is seen pressed.
        const QString before = dialog.Editor->toPlainText();
        QTest::keyClick(dialog.Placeholders, Qt::Key_I, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.Editor->toPlainText() != before; }));
    });
    dialog.Placeholders->setFocus();
    insertAndCheckOrder([&] { QTest::keyClick(dialog.Placeholders, Qt::Key_Return); });
    EXPECT_EQ(dialog.Editor->toPlainText(), QStringLiteral("[bat][bat][bat]"));
    dialog.reject();
}

// A report is one notification wherever the focus is. In the focused output box a screen
// reader does not speak the inserted report (it speaks insertions only after typing, a paste or
// a Ctrl key), so leaving the notification out there left the report unspoken.
TEST_F(AccessibilityTest, AReportIsAnnouncedOnceWhereverTheFocusIs) {
    Open();
    QApplication::setActiveWindow(form_.get());
    Type(form_->Edit1, "10");
    const std::pair<const char*, QWidget*> places[] = {
        {"output box", form_->Memo1}, {"first count", form_->Edit1}, {"button", form_->Button1}};
    for (const auto& [place, focus] : places) {
        SCOPED_TRACE(place);
        focus->setFocus();
        const QString before = MemoText();
        EventRecorder recorder;
        QTest::keyClick(form_.get(), Qt::Key_R, Qt::AltModifier);
        const QString appended = MemoText().mid(before.size());
        ASSERT_FALSE(appended.trimmed().isEmpty());
        EXPECT_EQ(recorder.Announcements(), QStringList{ReportAnnouncement(appended)});
        EXPECT_EQ(QApplication::focusWidget(), focus) << "the focus stays";
    }
}

// What each command gives a screen reader to speak, and nothing more.
TEST_F(AccessibilityTest, RecallClearDeleteAndOverwriteAreAnnounced) {
    WriteFile(RosterPath(), "pitcher=5 1 2 3 4\r\n");
    Open();
    QApplication::setActiveWindow(form_.get());
    EventRecorder recorder;

    RecallPitcher();
    QStringList said = recorder.Announcements();
    ASSERT_EQ(said.size(), 1) << said.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(said[0], QStringLiteral(
                           "「pitcher」を呼び出しました。投手、ミート 1、パワー 2、走力 3、守備力 4"));

    recorder.Clear();
    Type(form_->Edit4, "70");
    form_->ComboBox1->setFocus();
    QMenu* menu = nullptr;
    QTest::keyClick(form_->ComboBox1->lineEdit(), Qt::Key_F10, Qt::ShiftModifier);
    menu = ShownPopupMenu();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_U);
    EXPECT_EQ(recorder.Announcements(),
              QStringList{QStringLiteral("「pitcher」の能力を上書き保存しました。")});

    recorder.Clear();
    dialogs_->Expect(QStringLiteral("はい"));
    QTest::keyClick(form_->ComboBox1->lineEdit(), Qt::Key_F10, Qt::ShiftModifier);
    menu = ShownPopupMenu();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_D);
    ASSERT_EQ(dialogs_->Seen().size(), 1u);
    EXPECT_EQ(recorder.Announcements(),
              QStringList{QStringLiteral("「pitcher」を名簿から削除しました。")});

    recorder.Clear();
    QApplication::setActiveWindow(form_.get());  // back from the question
    QTest::keyClick(form_.get(), Qt::Key_C, Qt::AltModifier);
    ASSERT_EQ(form_->ComboBox1->currentText(), QStringLiteral("選手選択"));
    EXPECT_EQ(recorder.Announcements(), QStringList{QStringLiteral("クリアしました。")});
}

TEST_F(AccessibilityTest, DeclinedDeletionAnnouncesNothing) {
    WriteFile(RosterPath(), "pitcher=5 1 2 3 4\r\n");
    Open();
    QApplication::setActiveWindow(form_.get());
    RecallPitcher();
    EventRecorder recorder;
    dialogs_->Expect(QStringLiteral("いいえ"));
    QTest::keyClick(form_->ComboBox1->lineEdit(), Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = ShownPopupMenu();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_D);
    ASSERT_EQ(dialogs_->Seen().size(), 1u);
    EXPECT_TRUE(recorder.Announcements().isEmpty());
}

// Qt's own menu texts are spoken as they are written: Japanese, like the rest of the window.
// Each letter still belongs to one item, and a letter taken from a Qt item goes with its
// brackets.
TEST_F(ContextMenuSpeechTest, QtsOwnItemsAreJapaneseAndEachLetterRunsOneItem) {
    WriteFile(RosterPath(), kRoster);
    Open();
    QApplication::setActiveWindow(form_.get());
    std::unique_ptr<QMenu> numberBoxMenu(form_->Edit1->createStandardContextMenu());
    QStringList numberBoxItems;
    for (const QAction* action : numberBoxMenu->actions()) {
        numberBoxItems << action->text();
    }
    EXPECT_TRUE(numberBoxItems.join(QLatin1Char('|')).contains(QStringLiteral("コピー")))
        << numberBoxItems.join(QLatin1Char('|')).toStdString();

    RecallPitcher();
    EventRecorder recorder;
    for (QWidget* widget : {static_cast<QWidget*>(form_->ComboBox1->lineEdit()),
                            static_cast<QWidget*>(form_->Memo1)}) {
        SCOPED_TRACE(widget->objectName().toStdString());
        QMenu* menu = OpenByKey(widget, recorder).menu;
        ASSERT_NE(menu, nullptr);
        QList<QKeySequence> letters;
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                continue;
            }
            EXPECT_FALSE(action->text().contains(QStringLiteral("&Copy")) ||
                         action->text().contains(QStringLiteral("Paste")))
                << action->text().toStdString();
            const QKeySequence letter = QKeySequence::mnemonic(action->text());
            if (!letter.isEmpty()) {
                EXPECT_FALSE(letters.contains(letter)) << action->text().toStdString();
                letters << letter;
            } else {
                // No letter in brackets is left without its underline: "切り取り(T)".
                static const QRegularExpression bracketedLetter(QStringLiteral("\\([A-Z]\\)"));
                EXPECT_FALSE(action->text().contains(bracketedLetter))
                    << action->text().toStdString();
            }
        }
        CloseMenu(menu);
    }
}

// A screen reader reads a box's text by runs of attributes; an empty run at an offset makes it
// stop there (Orca spoke "4" for 40 and nothing for 0).
void ExpectTextInOneRun(QLineEdit* box) {
    for (const QString& value : {QStringLiteral("0"), QStringLiteral("40"),
                                 QStringLiteral("-123"), QStringLiteral("佐藤 一郎")}) {
        SCOPED_TRACE(box->objectName().toStdString() + " " + value.toStdString());
        box->setText(value);
        QAccessibleTextInterface* text = Accessible(box)->textInterface();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->characterCount(), value.size());
        EXPECT_EQ(text->text(0, text->characterCount()), value);
        EXPECT_EQ(Text(box, QAccessible::Value), value);
        for (int offset = 0; offset < value.size(); ++offset) {
            int start = -1;
            int end = -1;
            text->attributes(offset, &start, &end);
            EXPECT_EQ(start, 0) << "at " << offset;
            EXPECT_EQ(end, value.size()) << "at " << offset;
        }
    }
}

TEST_F(AccessibilityTest, EachBoxsTextIsOneRunFromItsFirstCharacterToItsLast) {
    Open();
    std::vector<QLineEdit*> boxes = NumberBoxes();
    boxes.push_back(form_->Edit8);
    boxes.push_back(form_->ComboBox1->lineEdit());
    for (QLineEdit* box : boxes) {
        ExpectTextInOneRun(box);
    }
}

// The other windows' boxes, and the boxes of Qt's own file dialog, read as the window's do.
TEST_F(AccessibilityTest, EveryLineEditOfEveryWindowReadsAsOneRun) {
    Open();
    form_->ListL1->trigger();
    ExpectTextInOneRun(form_->PlayerList()->Filter);
    WhileModalDialogOpen<PlannerDialog>([this] { form_->GoalG1->trigger(); },
                                        [](PlannerDialog& planner) {
                                            const auto boxes = planner.findChildren<QLineEdit*>();
                                            ASSERT_GE(boxes.size(), 11);
                                            for (QLineEdit* box : boxes) {
                                                ExpectTextInOneRun(box);
                                            }
                                            planner.reject();
                                        });
    QFileDialog files(form_.get());
    files.setOption(QFileDialog::DontUseNativeDialog);
    auto* name = files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    ExpectTextInOneRun(name);
}

// The planner's answer, or why there is none: a box in the Tab chain whose text a screen reader
// reads, spoken once when typing pauses, and spoken again by Enter when there is no answer.
struct PlannerSpeechCase : test_support::NamedCase<PlannerSpeechCase> {
    QStringList targets;  // typed box after box; none: a target typed and taken back
    QStringList limits;
    QString says;   // part of the answer
    bool answered;  // Enter puts the counts into the window
};

class PlannerSpeechTest : public AccessibilityTest,
                          public ::testing::WithParamInterface<PlannerSpeechCase> {};

TEST_P(PlannerSpeechTest, TheAnswerIsReadFromTheTabChainAndSpokenOnceTypingPauses) {
    const PlannerSpeechCase& c = GetParam();
    Open();
    Type(form_->Edit1, "4");
    WhileModalDialogOpen<PlannerDialog>([this] { form_->GoalG1->trigger(); }, [&](PlannerDialog& d) {
        EventRecorder recorder;
        for (qsizetype i = 0; i < c.targets.size(); ++i) {
            // Keys for what a keyboard types; the rest is pasted, as the boxes take no input
            // method.
            QLineEdit* box = d.Targets[static_cast<std::size_t>(i)];
            if (c.targets[i].toLatin1() == c.targets[i].toUtf8()) {
                QTest::keyClicks(box, c.targets[i]);
            } else {
                box->insert(c.targets[i]);
            }
        }
        for (qsizetype i = 0; i < c.limits.size(); ++i) {
            QTest::keyClicks(d.Limits[static_cast<std::size_t>(i)], c.limits[i]);
        }
        if (c.targets.isEmpty()) {
            QTest::keyClicks(d.Targets[0], QStringLiteral("5"));
            QTest::keyClick(d.Targets[0], Qt::Key_Backspace);
        }
        const QString answer = d.Result->toPlainText();
        EXPECT_TRUE(answer.contains(c.says)) << answer.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.Announcements().isEmpty(); }))
            << "nothing was spoken";
        EXPECT_EQ(recorder.Announcements(), QStringList{answer});

        // Reached by Tab after the last box; its text is the whole answer.
        EXPECT_EQ(d.Limits[2]->nextInFocusChain(), d.Result);
        EXPECT_TRUE(d.Result->focusPolicy() & Qt::TabFocus);
        QAccessibleTextInterface* text = Accessible(d.Result)->textInterface();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(0, text->characterCount()), answer);

        recorder.Clear();
        QTest::keyClick(d.Targets[0], Qt::Key_Return);
        if (c.answered) {
            EXPECT_FALSE(d.isVisible());
            return;
        }
        EXPECT_EQ(recorder.Announcements(), QStringList{answer}) << "Enter says why";
        d.reject();
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlannerSpeechTest,
    ::testing::Values(
        PlannerSpeechCase{"an_answer", {QStringLiteral("30")}, {}, QStringLiteral("打 "), true},
        PlannerSpeechCase{"limits_zero",
                          {QStringLiteral("100")},
                          {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")},
                          QStringLiteral("上限の範囲の回数では目標に届きません"),
                          false},
        PlannerSpeechCase{"past_the_32_bit_range",
                          {QStringLiteral("2147483647"), QStringLiteral("2147483647")},
                          {},
                          QStringLiteral("2147483647 を超えてしまいます"),
                          false},
        PlannerSpeechCase{"no_target", {}, {}, QStringLiteral("目標を入力してください"), false},
        PlannerSpeechCase{"full_width_digits",
                          {QStringLiteral("７０")},
                          {},
                          QStringLiteral("打 "),
                          true},
        PlannerSpeechCase{"letters",
                          {QStringLiteral("abc")},
                          {},
                          QStringLiteral("「abc」は整数として読めません"),
                          false}),
    test_support::RowName());

// An empty box reached by Tab is told focused before its caret or selection moves: a screen
// reader that hears the caret first takes the box as focused already and says nothing of it (an
// empty box was silent on the first Tab pass). Every box of the planner's Tab chain, and the
// list's filter.
TEST_F(AccessibilityTest, AnEmptyBoxReachedByTabIsToldFocusedBeforeItsCaretMoves) {
    Open();
    const auto firstNews = [](const EventRecorder& recorder, QObject* box) {
        for (const SeenEvent& event : recorder.All()) {
            if (event.object == box && (event.type == QAccessible::Focus ||
                                        event.type == QAccessible::TextCaretMoved ||
                                        event.type == QAccessible::TextSelectionChanged)) {
                return event.type;
            }
        }
        return QAccessible::InvalidEvent;
    };
    const auto tabInto = [&](QWidget* from, QLineEdit* box) {
        SCOPED_TRACE(box->accessibleName().toStdString());
        EventRecorder recorder;
        QTest::keyClick(from, Qt::Key_Tab);
        ASSERT_TRUE(box->hasFocus());
        EXPECT_EQ(firstNews(recorder, box), QAccessible::Focus);
    };
    WhileModalDialogOpen<PlannerDialog>([this] { form_->GoalG1->trigger(); }, [&](PlannerDialog& d) {
        // The dialog takes the focus once the system has activated it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == d.Targets[0]; }));
        const std::vector<QLineEdit*> chain{d.Targets[0], d.Targets[1], d.Targets[2], d.Targets[3],
                                            d.Limits[0],  d.Limits[1],  d.Limits[2]};
        for (std::size_t i = 1; i < chain.size(); ++i) {
            tabInto(chain[i - 1], chain[i]);
        }
        d.reject();
    });
    form_->ListL1->trigger();
    PlayerListWindow* list = form_->PlayerList();
    ASSERT_NE(list, nullptr);
    QApplication::setActiveWindow(list);
    ASSERT_TRUE(QTest::qWaitForWindowActive(list));
    list->ImportButton->setFocus();
    tabInto(list->ImportButton, list->Filter);  // Tab wraps round to the filter
}

// 入力欄へ tells everything it put into the window: the three counts and the type.
TEST_F(AccessibilityTest, ThePlannersAnswerPutIntoTheWindowIsToldWhole) {
    Open();
    Type(form_->Edit4, "0");
    EventRecorder recorder;
    WhileModalDialogOpen<PlannerDialog>([this] { form_->GoalG1->trigger(); }, [&](PlannerDialog& d) {
        d.Types->SetItemIndex(1);
        const char* targets[] = {"60", "70", "50", "40"};
        for (std::size_t i = 0; i < 4; ++i) {
            QTest::keyClicks(d.Targets[i], QString::fromUtf8(targets[i]));
        }
        ASSERT_TRUE(d.Apply->isEnabled());
        recorder.Clear();
        QTest::mouseClick(d.Apply, Qt::LeftButton);
    });
    ASSERT_EQ(form_->Edit1->text(), QStringLiteral("9"));
    EXPECT_EQ(recorder.Announcements(),
              QStringList{QStringLiteral("打 9、走 2、守 3、スラッガー")});
}

// The player list's filter says how many rows it keeps once typing pauses, once; a digit an
// input method commits full-width finds the names holding the digit.
struct FilterCountCase : test_support::NamedCase<FilterCountCase> {
    QString typed;  // committed by the input method; empty: a letter typed and taken back
    QString says;
    QString filter;  // what the filter then holds
};

class FilterCountTest : public AccessibilityTest,
                        public ::testing::WithParamInterface<FilterCountCase> {};

TEST_P(FilterCountTest, TheCountIsSpokenOnceTypingPauses) {
    const FilterCountCase& c = GetParam();
    WriteFile(RosterPath(), Sjis(QStringLiteral("Ann=1 40 30 50 20\r\n山田太郎=1 1 1 1 1\r\n"
                                                "山田2号=2 2 2 2 2\r\nBob=3 9 70 100 1\r\n")));
    PlayerListWindow* list = OpenList();
    ASSERT_NE(list, nullptr);
    EventRecorder recorder;
    if (c.typed.isEmpty()) {
        QTest::keyClicks(list->Filter, QStringLiteral("x"));
        QTest::keyClick(list->Filter, Qt::Key_Backspace);
    } else {
        TypeInto(list->Filter, c.typed);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.Announcements().isEmpty(); }))
        << "nothing was spoken";
    EXPECT_EQ(recorder.Announcements(), QStringList{c.says});
    EXPECT_EQ(list->Filter->text(), c.filter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterCountTest,
    ::testing::Values(FilterCountCase{"emptied", QString(), QStringLiteral("4 人"), QString()},
                      FilterCountCase{"kanji", QStringLiteral("山田"), QStringLiteral("2 人"),
                                      QStringLiteral("山田")},
                      FilterCountCase{"no_name", QStringLiteral("zz"), QStringLiteral("該当なし"),
                                      QStringLiteral("zz")},
                      FilterCountCase{"full_width_digit", QStringLiteral("２"),
                                      QStringLiteral("1 人"), QStringLiteral("2")}),
    test_support::RowName());

// The keys sort the player list as a click on a head does: Ctrl and the column's number (the
// context menu's 並べ替え lists the same commands). The head tells the order, and each new order
// is spoken once.
TEST_F(AccessibilityTest, TheListSortsByKeysAndTheHeadTellsAndSpeaksTheOrder) {
    PlayerListWindow* list = OpenList("Ann=1 40 30 50 20\r\nBob=3 9 70 100 1\r\nCid=2 60 5 5 5\r\n");
    ASSERT_NE(list, nullptr);
    QHeaderView* head = list->Table->horizontalHeader();
    EXPECT_EQ(Text(head, QAccessible::Description), QStringLiteral("ファイルの順"));
    const auto names = [list] {
        QStringList cells;
        for (int row = 0; row < list->Model->rowCount(); ++row) {
            cells << list->Model->index(row, 0).data().toString();
        }
        return cells;
    };
    const struct {
        Qt::Key key;
        QStringList rows;
        QString state;
    } steps[] = {{Qt::Key_3, {"Bob", "Ann", "Cid"}, QStringLiteral("ミ の昇順")},
                 {Qt::Key_3, {"Cid", "Ann", "Bob"}, QStringLiteral("ミ の降順")},
                 {Qt::Key_7, {"Cid", "Ann", "Bob"}, QStringLiteral("計 の昇順")}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.state.toStdString());
        EventRecorder recorder;
        QApplication::setActiveWindow(list);
        list->Table->setFocus();
        QTest::keyClick(list->Table, step.key, Qt::ControlModifier);
        EXPECT_EQ(names(), step.rows) << step.state.toStdString();
        EXPECT_EQ(Text(head, QAccessible::Description),
                  step.state + QStringLiteral("で並んでいます"));
        EXPECT_EQ(recorder.Announcements(),
                  QStringList{step.state + QStringLiteral("で並べ替えました")});
    }
}

// Entering the rows tells the current row, whether the focus comes by Down from the filter or by
// Tab, and each cell is read with its column head.
TEST_F(AccessibilityTest, EnteringTheRowsTellsTheCurrentRowWithItsColumnHeads) {
    PlayerListWindow* list = OpenList("Ann=1 40 30 50 20\r\nBob=3 9 70 100 1\r\n");
    ASSERT_NE(list, nullptr);
    QApplication::setActiveWindow(list);
    QAccessibleTableInterface* cells = Accessible(list->Table)->tableInterface();
    ASSERT_NE(cells, nullptr);
    QStringList row;
    for (int column = 0; column < cells->columnCount(); ++column) {
        row << cells->cellAt(1, column)->text(QAccessible::Name);
    }
    EXPECT_EQ(row.join(QLatin1Char('|')),
              QStringLiteral("名前 Bob|タイプ スピードスター|ミ 9|パ 70|走 100|守 1|計 180"));

    const std::pair<const char*, std::function<void()>> entries[] = {
        {"Down from the filter", [&] { QTest::keyClick(list->Filter, Qt::Key_Down); }},
        {"Tab from the filter", [&] { QTest::keyClick(list->Filter, Qt::Key_Tab); }}};
    for (const auto& [way, enter] : entries) {
        SCOPED_TRACE(way);
        list->Filter->setFocus();
        list->Table->setCurrentIndex(list->Model->index(1, 0));
        EventRecorder recorder;
        enter();
        ASSERT_TRUE(list->Table->hasFocus());
        const auto cellFocused = [&] {
            for (const SeenEvent& event : recorder.Of(QAccessible::Focus)) {
                if (event.object == list->Table && event.name == QStringLiteral("名前 Bob")) {
                    return true;
                }
            }
            return false;
        };
        EXPECT_TRUE(QTest::qWaitFor(cellFocused)) << "the current row is told";
    }
}

// An export names the file it wrote and how many players went into it; an import's result is
// spoken once, by the notice that shows it (a notification as well said it twice).
TEST_F(AccessibilityTest, AnExportSaysWhereItWroteAndAnImportIsSpokenOnce) {
    PlayerListWindow* list = OpenList("Ann=1 40 30 50 20\r\nBob=3 9 70 100 1\r\nAnna=2 100 10 10 10\r\n");
    ASSERT_NE(list, nullptr);
    list->Filter->setText(QStringLiteral("Ann"));
    EventRecorder recorder;
    ASSERT_TRUE(list->WriteCsv(dir_.filePath(QStringLiteral("選手一覧.csv")),
                               CsvEncoding::Utf8WithBom));
    EXPECT_EQ(recorder.Announcements(),
              QStringList{QStringLiteral("選手一覧.csv に 2 人を書き出しました")});

    const QString csv = dir_.filePath(QStringLiteral("in.csv"));
    WriteFile(csv.toStdString(), "名前,タイプ,ミ,パ,走,守\r\nCid,4,1,2,3,4\r\n");
    recorder.Clear();
    dialogs_->Expect(QStringLiteral("OK"));
    list->ReadCsv(csv);
    QStringList said = recorder.Announcements();
    for (const auto& seen : dialogs_->Seen()) {
        said << seen.text;
    }
    EXPECT_EQ(said, QStringList{QStringLiteral("1 人を追加し、0 人を上書きしました。")});
}

// Qt's file type box is silent on Down: the export dialog announces the encoding chosen, and
// its file name box names the encoding in its description.
TEST_F(AccessibilityTest, TheExportDialogTellsTheEncodingChosen) {
    PlayerListWindow* list = OpenList();
    ASSERT_NE(list, nullptr);
    EventRecorder recorder;
    WhileModalDialogOpen<QFileDialog>([list] { list->ExportButton->click(); }, [&](QFileDialog& d) {
        auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* types = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(types, nullptr);
        EXPECT_EQ(Text(name, QAccessible::Description),
                  QStringLiteral("文字コード UTF-8 (BOM付き) で書き出します"));
        recorder.Clear();
        QTest::keyClick(types, Qt::Key_Down);
        EXPECT_EQ(recorder.Announcements(), QStringList{QStringLiteral("文字コード Shift-JIS")});
        EXPECT_EQ(Text(name, QAccessible::Description),
                  QStringLiteral("文字コード Shift-JIS で書き出します"));
        d.reject();
    });
}

// Each planner box is spoken by its own full name, never by its caption ("走(S)" for a target
// and "走(R)" for a limit), and the filter by its name.
TEST_F(AccessibilityTest, ThePlannersBoxesAndTheFilterAreSpokenByTheirFullNames) {
    Open();
    form_->ListL1->trigger();
    EXPECT_EQ(SpokenName(form_->PlayerList()->Filter), QStringLiteral("名前で絞り込み"));
    WhileModalDialogOpen<PlannerDialog>([this] { form_->GoalG1->trigger(); }, [](PlannerDialog& d) {
        QSet<QString> spoken;
        for (QLineEdit* box : d.findChildren<QLineEdit*>()) {
            const QString name = SpokenName(box);
            EXPECT_EQ(name, box->accessibleName()) << box->objectName().toStdString();
            EXPECT_FALSE(name.contains(QLatin1Char('('))) << name.toStdString();
            spoken.insert(name);
        }
        EXPECT_EQ(spoken.size(), 11);
        d.reject();
    });
}

TEST_F(AccessibilityTest, TheBoxesTextInterfaceFollowsTheBoxAndEditsLikeTyping) {
    Open();
    QLineEdit* box = form_->Edit4;
    box->setText(QStringLiteral("123"));
    QAccessibleInterface* accessible = Accessible(box);
    QAccessibleTextInterface* text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(accessible->state().editable);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);

    text->setSelection(0, 1, 3);
    EXPECT_EQ(box->selectedText(), QStringLiteral("23"));
    int start = -1;
    int end = -1;
    ASSERT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(1, 3));
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);
    text->setCursorPosition(2);
    EXPECT_EQ(box->cursorPosition(), 2);
    EXPECT_EQ(text->cursorPosition(), 2);

    // Characters lie left to right, and a point on one that the box shows finds it.
    const QRect boxOnScreen(box->mapToGlobal(QPoint(0, 0)), box->size());
    QRect previous;
    int found = 0;
    for (int offset = 0; offset < 3; ++offset) {
        SCOPED_TRACE(offset);
        const QRect character = text->characterRect(offset);
        EXPECT_GT(character.width(), 0);
        if (offset > 0) {
            EXPECT_GE(character.left(), previous.right());
        }
        if (boxOnScreen.contains(character.center())) {
            EXPECT_EQ(text->offsetAtPoint(character.topLeft() + QPoint(2, 1)), offset);
            ++found;
        }
        previous = character;
    }
    EXPECT_GT(found, 0) << "the box shows one of the characters at least";

    // An edit goes through the box's own editing: the user can undo it, and full-width digits
    // turn half-width.
    QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
    ASSERT_NE(editable, nullptr);
    editable->insertText(3, QStringLiteral("4"));
    EXPECT_EQ(box->text(), QStringLiteral("1234"));
    EXPECT_TRUE(box->isUndoAvailable());
    editable->replaceText(0, 4, QStringLiteral("８０"));
    EXPECT_EQ(box->text(), QStringLiteral("80"));
    editable->insertText(2, QStringLiteral("5"));
    editable->deleteText(0, 1);
    EXPECT_EQ(box->text(), QStringLiteral("05"));
}

TEST(ReportAnnouncementTest, SaysWhatHappenedThenTheReportLines) {
    EXPECT_EQ(ReportAnnouncement(QStringLiteral("a b\r\nc\r\n")),
              QStringLiteral("計算しました。\na b\nc"));
    EXPECT_EQ(ReportAnnouncement(QStringLiteral("x\ry")), QStringLiteral("計算しました。\nx\ny"));
}

}  // namespace
}  // namespace tolvek::testing
