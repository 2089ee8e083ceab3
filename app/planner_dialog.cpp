/*
 * Works out which counts reach the target abilities typed in, within optional limits. An edit or a
 * type change runs ShowPlan, which reads the boxes through ReadRequest, hands the request to
 * PlanCounts and shows either the plan or the reason there is none. The outcome is kept in plan_,
 * which is set only while the boxes give a plan; it decides whether Apply is enabled and what
 * Enter does. Speech runs apart from the display, through a timer that text edits restart.
 */
#include "app/planner_dialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/accessibility.h"
#include "app/controls.h"
#include "app/cp932.h"
#include "app/fonts.h"
#include "calc/calculation.h"
#include "calc/player_type.h"
#include "common/integer.h"

namespace tolvek {
namespace {

struct BoxText {
    const char* objectName;
    const char* caption;         // the label beside the box, with its mnemonic
    const char* accessibleName;  // what a screen reader calls the box
    const char* named;           // how a message names it
};

// The order meet, power, run, defense is shared with the values in CreateBoxes and the targets in
// ReadRequest. Boxes and texts are joined by index alone, so reordering one table would label the
// wrong ability.
constexpr BoxText kCurrent[] = {{"MeetCurrent", "ミ", "現在のミート", "現在のミ"},
                                {"PowerCurrent", "パ", "現在のパワー", "現在のパ"},
                                {"RunCurrent", "走", "現在の走力", "現在の走"},
                                {"DefenseCurrent", "守", "現在の守備力", "現在の守"}};
constexpr BoxText kTargets[] = {{"MeetTarget", "ミ(&M)", "目標のミート", "目標のミ"},
                                {"PowerTarget", "パ(&P)", "目標のパワー", "目標のパ"},
                                {"RunTarget", "走(&S)", "目標の走力", "目標の走"},
                                {"DefenseTarget", "守(&D)", "目標の守備力", "目標の守"}};
constexpr BoxText kLimits[] = {{"BattingLimit", "打(&B)", "打の上限", "打の上限"},
                               {"RunningLimit", "走(&R)", "走の上限", "走の上限"},
                               {"FieldingLimit", "守(&F)", "守の上限", "守の上限"}};

// The longest box text a message quotes whole.
constexpr qsizetype kLongestQuoted = 40;

// How long typing must pause before the answer is spoken.
constexpr int kPauseMs = 700;

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QLineEdit* NewNumberBox(const BoxText& text, QWidget* parent) {
    auto* box = new TNumberBox(parent);
    box->setObjectName(Text(text.objectName));
    box->setFont(ControlFont());
    box->setAccessibleName(Text(text.accessibleName));
    return box;
}

// Puts a captioned box into a grid row: the label (the box's buddy) and the box.
void AddToRow(QGridLayout* grid, int row, int column, const BoxText& text, QLineEdit* box) {
    auto* label = new QLabel(Text(text.caption), box->parentWidget());
    label->setBuddy(box);
    // A screen reader speaks the buddy label's name for the box: the full name, not "走(S)".
    NameCaptionedBox(label, box, Text(text.accessibleName));
    // Column 0 holds the row's heading, so each box takes two columns after it: box 2 has its
    // label in column 5 and its field in column 6.
    grid->addWidget(label, row, 1 + 2 * column, Qt::AlignRight);
    grid->addWidget(box, row, 2 + 2 * column);
}

// A box that may stay empty: none when it is empty or blank, the value when it reads as an
// integer; the message when it holds something else.
struct OptionalNumber {
    // At most one of the two is set; a blank box leaves both empty.
    std::optional<std::int32_t> value;
    std::optional<QString> problem;
};

OptionalNumber ReadOptional(const QLineEdit* box, const BoxText& text) {
    if (box->text().trimmed().isEmpty()) {
        return {};
    }
    if (const std::optional<std::int32_t> value = ReadInteger(TextOf(box))) {
        return {value, std::nullopt};
    }
    const QString typed = box->text();
    if (typed.size() > kLongestQuoted) {
        // Quoting it whole would make the message, and the dialog, as wide as the text.
        return {std::nullopt, QStringLiteral("%1は %2 文字あり、長すぎて整数として読めません。")
                                  .arg(Text(text.named))
                                  .arg(typed.size())};
    }
    // The two-argument arg fills both places in one pass, so a "%1" typed by the user is not taken
    // for a place marker.
    return {std::nullopt,
            QStringLiteral("%1「%2」は整数として読めません。").arg(Text(text.named), typed)};
}

// "ミ 60 (目標+0)", or "ミ 60" for an ability without target.
QString AbilityText(const char* name, std::int32_t next, std::optional<std::int64_t> over) {
    QString text = QStringLiteral("%1 %2").arg(Text(name)).arg(next);
    if (over) {
        text += QStringLiteral(" (目標+%1)").arg(*over);
    }
    return text;
}

QString PlanText(const Plan& plan) {
    const Overshoots& o = plan.overshoots;
    // Each single arg fills the lowest marker left, so the order of the calls is the order of the
    // numbers; the last call fills %5 to %8 together.
    QString text = QStringLiteral("打 %1, 走 %2, 守 %3 (合計 %4)\n新しい能力: %5, %6, %7, %8")
                       .arg(plan.counts.batting)
                       .arg(plan.counts.running)
                       .arg(plan.counts.fielding)
                       .arg(plan.total)
                       .arg(AbilityText("ミ", plan.next.meet, o.meet),
                            AbilityText("パ", plan.next.power, o.power),
                            AbilityText("走", plan.next.run, o.run),
                            AbilityText("守", plan.next.defense, o.defense));
    if (plan.total == 0) {
        text.prepend(QStringLiteral("目標にはもう届いています。回数は要りません。\n"));
    }
    return text;
}

QString UnreachableText(Unreachable why) {
    switch (why) {
        case Unreachable::LimitTooLow:
            return QStringLiteral(
                "届きません: 上限の範囲の回数では目標に届きません。上限を上げるか、目標を下げて"
                "ください。");
        case Unreachable::PastInt32Range:
            break;
    }
    return QStringLiteral(
        "届きません: 目標に届く回数では、能力か回数の合計が 2147483647 を超えてしまいます。"
        "目標を下げてください。");
}

}  // namespace

PlannerDialog::PlannerDialog(int typeIndex, const Abilities& current, QWidget* parent)
    : QDialog(parent), current_(current) {
    setWindowTitle(QStringLiteral("目標に届く回数"));
    Types = new TRadioGroup(QStringLiteral("タイプ"), PlayerTypeCaptions(), ControlFont(), this);
    Types->setObjectName(QStringLiteral("Types"));
    Types->SetItemIndex(typeIndex);
    // The order of the steps matters: CreateBoxes, CreateResult and CreateButtons make the widgets
    // that the later steps arrange and connect. The signals are connected after the boxes are
    // filled, so building triggers no planning, and ShowPlan must be called once by hand to set
    // the first message and the state of Apply.
    QGridLayout* grid = CreateBoxes(current);
    CreateResult();
    QPushButton* close = CreateButtons();
    LayOut(grid, close);
    SetTabOrder(close);
    ConnectEvents(close);
    ShowPlan();
    Targets[0]->setFocus();
}

QGridLayout* PlannerDialog::CreateBoxes(const Abilities& current) {
    // The grid has no parent until LayOut adds it to the page; the widgets put into it belong to
    // the dialog from the start.
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("現在の能力"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("目標 (空欄: なし)"), this), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("回数の上限 (空欄: なし)"), this), 2, 0);
    const std::array<std::int32_t, 4> values{current.meet, current.power, current.run,
                                             current.defense};
    for (std::size_t i = 0; i < 4; ++i) {
        Current[i] = NewNumberBox(kCurrent[i], this);
        // For display only: ReadRequest takes the abilities from current_, not from these boxes.
        Current[i]->setText(QString::number(values[i]));
        Current[i]->setReadOnly(true);
        AddToRow(grid, 0, static_cast<int>(i), kCurrent[i], Current[i]);
        Targets[i] = NewNumberBox(kTargets[i], this);
        AddToRow(grid, 1, static_cast<int>(i), kTargets[i], Targets[i]);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        Limits[i] = NewNumberBox(kLimits[i], this);
        AddToRow(grid, 2, static_cast<int>(i), kLimits[i], Limits[i]);
    }
    return grid;
}

void PlannerDialog::CreateResult() {
    Result = new QPlainTextEdit(this);
    Result->setObjectName(QStringLiteral("Result"));
    Result->setReadOnly(true);
    Result->setTabChangesFocus(true);
    // Read only still takes the focus from Tab, so that the answer can be reached by keys.
    Result->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    Result->setFocusPolicy(Qt::StrongFocus);
    Result->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Room for about four lines of text plus the frame, fixed so that the dialog does not change
    // height with each answer; longer text scrolls.
    Result->setFixedHeight(Result->fontMetrics().lineSpacing() * 4 + 2 * Result->frameWidth());
    Result->setAccessibleName(QStringLiteral("計画"));
    announcer_ = new Announcer(this);
    pause_ = new QTimer(this);
    // Each edit restarts the wait, so typing 1, 2, 0 without a pause gives one announcement, 700
    // ms after the last key.
    pause_->setSingleShot(true);
    pause_->setInterval(kPauseMs);
    connect(pause_, &QTimer::timeout, this, &PlannerDialog::AnnounceResult);
}

QPushButton* PlannerDialog::CreateButtons() {
    Apply = new QPushButton(QStringLiteral("入力欄へ(&I)"), this);
    Apply->setObjectName(QStringLiteral("Apply"));
    Apply->setDefault(true);  // Enter in any box presses it
    Apply->setAccessibleDescription(QStringLiteral("打、走、守の回数を入力欄に入れて閉じます"));
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("Close"));
    // Push buttons in a QDialog are autoDefault unless told otherwise, and this one would then
    // take over Enter from Apply whenever it had the focus.
    close->setAutoDefault(false);
    return close;
}

void PlannerDialog::LayOut(QGridLayout* grid, QPushButton* close) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Apply);
    buttons->addWidget(close);
    auto* page = new QVBoxLayout(this);
    page->addWidget(Types);
    page->addLayout(grid);
    page->addWidget(Result);
    page->addLayout(buttons);
}

void PlannerDialog::SetTabOrder(QPushButton* close) {
    // The read-only boxes stay out of the Tab order: the chain walks what can be changed.
    for (QLineEdit* box : Current) {
        box->setFocusPolicy(Qt::ClickFocus);
    }
    QWidget* previous = Types;
    const std::array<QWidget*, 10> chain{Targets[0], Targets[1], Targets[2], Targets[3], Limits[0],
                                         Limits[1],  Limits[2],  Result,     Apply,      close};
    for (QWidget* next : chain) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
}

void PlannerDialog::ConnectEvents(QPushButton* close) {
    for (int i = 0; i < kPlayerTypeCount; ++i) {
        // Changing the type toggles two buttons, one off and one on; acting on the "on" signal
        // alone plans once per change.
        connect(Types->Item(i), &QAbstractButton::toggled, this, [this](bool on) {
            if (on) {
                ShowPlan();
            }
        });
    }
    for (QLineEdit* box : Targets) {
        connect(box, &QLineEdit::textChanged, this, &PlannerDialog::ShowPlan);
        // The overload without an argument restarts a running timer with the interval set in
        // CreateResult. The shown text does not wait for it; only the speech does.
        connect(box, &QLineEdit::textChanged, pause_, qOverload<>(&QTimer::start));
    }
    for (QLineEdit* box : Limits) {
        connect(box, &QLineEdit::textChanged, this, &PlannerDialog::ShowPlan);
        connect(box, &QLineEdit::textChanged, pause_, qOverload<>(&QTimer::start));
    }
    // Accepting changes nothing in the main window by itself: the caller checks the result of
    // exec, then reads ShownPlan and TypeIndex.
    connect(Apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

int PlannerDialog::TypeIndex() const {
    return Types->ItemIndex();
}

// Fills the request and returns nothing, or returns the first problem found. The request is then
// only partly filled and must not be used. Targets are read before limits, each from left to
// right, so with both 目標のパ and 打の上限 unreadable the message names 目標のパ.
std::optional<QString> PlannerDialog::ReadRequest(PlanRequest& request) const {
    request.typeIndex = TypeIndex();
    request.current = current_;
    std::array<std::optional<std::int32_t>, 4> targets;
    for (std::size_t i = 0; i < 4; ++i) {
        const OptionalNumber n = ReadOptional(Targets[i], kTargets[i]);
        if (n.problem) {
            return n.problem;
        }
        targets[i] = n.value;
    }
    std::array<std::optional<std::int32_t>, 3> limits;
    for (std::size_t i = 0; i < 3; ++i) {
        const OptionalNumber n = ReadOptional(Limits[i], kLimits[i]);
        if (n.problem) {
            return n.problem;
        }
        // Zero is a valid limit and differs from an empty box, which sets none. Targets have no
        // such sign check.
        if (n.value && *n.value < 0) {
            return QStringLiteral("%1は 0 以上の整数にしてください。").arg(Text(kLimits[i].named));
        }
        limits[i] = n.value;
    }
    // One target is enough, and a target of 0 counts as given, since the test is whether a value
    // is present. Coming after the reading, this message yields to one about an unreadable box.
    if (!targets[0] && !targets[1] && !targets[2] && !targets[3]) {
        return QStringLiteral("目標を入力してください。空欄の能力は目標なしとして扱います。");
    }
    request.targets = {targets[0], targets[1], targets[2], targets[3]};
    request.limits = {limits[0], limits[1], limits[2]};
    return std::nullopt;
}

void PlannerDialog::ShowPlan() {
    // Cleared first, so that a failed read or an unreachable target cannot leave an older plan
    // behind for the caller to pick up.
    plan_.reset();
    PlanRequest request;
    if (const std::optional<QString> problem = ReadRequest(request)) {
        Result->setPlainText(*problem);
    } else {
        const PlanOutcome outcome = PlanCounts(request);
        if (const Plan* plan = std::get_if<Plan>(&outcome)) {
            plan_ = *plan;
            Result->setPlainText(PlanText(*plan));
        } else {
            Result->setPlainText(UnreachableText(std::get<Unreachable>(outcome)));
        }
    }
    Apply->setEnabled(plan_.has_value());
}

void PlannerDialog::AnnounceResult() {
    // When Enter asks for the answer during the typing pause, the waiting timer would speak it a
    // second time; after a timeout this does nothing.
    pause_->stop();
    announcer_->Announce(Result->toPlainText());
}

void PlannerDialog::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the keypad carries KeypadModifier, so that bit is masked out before the test for no
    // modifiers. Ctrl+Enter, and plain Enter while a plan is shown, go on to QDialog, which can
    // press the default button.
    if (enter && !plan_ && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // 入力欄へ is off: Enter says why there is nothing to put into the window.
        AnnounceResult();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tolvek
