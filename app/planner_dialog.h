#pragma once
// The planner: the fewest counts (打 走 守) that lift the window's current abilities to the
// targets the user types, for a type. The answer follows every keystroke; 入力欄へ hands its
// counts to the window, which puts them into its count boxes.

#include <QDialog>
#include <QString>
#include <array>
#include <optional>

#include "calc/planner.h"

class QGridLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace tolvek {

class Announcer;
class TRadioGroup;

class PlannerDialog : public QDialog {
public:
    // `current`: the window's four ability boxes, cleaned as the calculation cleans them.
    PlannerDialog(int typeIndex, const Abilities& current, QWidget* parent);

    int TypeIndex() const;
    // The plan the dialog shows; none while the inputs have no answer.
    const std::optional<Plan>& ShownPlan() const { return plan_; }

    TRadioGroup* Types;
    std::array<QLineEdit*, 4> Current;  // ミ パ 走 守, read only
    std::array<QLineEdit*, 4> Targets;  // ミ パ 走 守; empty: no target
    std::array<QLineEdit*, 3> Limits;   // 打 走 守; empty: no limit
    // The answer, or why there is none: read only, in the Tab chain, so that a screen reader
    // can read it again at any time.
    QPlainTextEdit* Result;
    QPushButton* Apply;  // 入力欄へ: closes the dialog with the plan

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Building the dialog, in this order.
    QGridLayout* CreateBoxes(const Abilities& current);
    void CreateResult();
    QPushButton* CreateButtons();
    void LayOut(QGridLayout* grid, QPushButton* close);
    void SetTabOrder(QPushButton* close);
    void ConnectEvents(QPushButton* close);

    void ShowPlan();
    void AnnounceResult();
    // Why the boxes give no request (a box that does not read, no target at all), if so.
    std::optional<QString> ReadRequest(PlanRequest& request) const;

    Abilities current_;
    std::optional<Plan> plan_;
    Announcer* announcer_;
    QTimer* pause_;  // the answer is spoken once typing pauses, not at each keystroke
};

}  // namespace tolvek
