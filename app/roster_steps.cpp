/*
 * Builds the records from which a roster change can be made again or taken back. Each builder
 * stores places beside the line texts that belong to them, in matching order, and a name for the
 * user to read. The builders for removals, overwrites and imports read the old state from the
 * roster, so they must run before the change; the recovery builder compares two whole rosters
 * instead.
 */
#include "app/roster_steps.h"

#include <algorithm>

#include "app/cp932.h"
#include "store/player_line.h"

namespace tolvek {
namespace {

QString NamedStep(std::string_view line, const QString& what) {
    // Both values go in at one pass, so a player name that contains "%2" stays as it is.
    return QStringLiteral("「%1」の%2").arg(StepPlayerName(line), what);
}

}  // namespace

std::size_t RosterStep::Cost() const {
    const std::size_t positions = replacedAt.size() + removedAt.size() + insertedAt.size();
    // Each line costs its text, its CR LF and its start in a buffer, and its position here.
    return replacedBefore.Text().size() + replacedAfter.Text().size() +
           removedLines.Text().size() + insertedLines.Text().size() + positions * 24 +
           sizeof(RosterStep);
}

void RosterStep::Forget() {
    // The name is saved because assigning an empty step clears it along with the texts. Afterwards
    // the step can still be named but no longer replayed.
    const QString kept = name;
    *this = RosterStep();
    name = kept;
}

QString StepPlayerName(std::string_view line) {
    // A line without a display name is shown whole.
    return FromCp932(DisplayName(line).value_or(line));
}

RosterStep StoreStep(std::size_t line, std::string_view text) {
    RosterStep step;
    step.name = NamedStep(text, QStringLiteral("保存"));
    step.insertedAt.push_back(line);
    step.insertedLines.Append(text);
    return step;
}

RosterStep RemovalStep(const Roster& roster, std::span<const std::size_t> lines) {
    RosterStep step;
    step.removedAt.assign(lines.begin(), lines.end());
    std::sort(step.removedAt.begin(), step.removedAt.end());
    // Repeats are dropped before the texts are taken and before the step's name counts the
    // players.
    step.removedAt.erase(std::unique(step.removedAt.begin(), step.removedAt.end()),
                         step.removedAt.end());
    // The sizes are summed first so that the buffer can be reserved once for a large removal.
    std::size_t bytes = 0;
    for (const std::size_t line : step.removedAt) {
        bytes += roster.Line(line).size();
    }
    step.removedLines.Reserve(step.removedAt.size(), bytes);
    for (const std::size_t line : step.removedAt) {
        step.removedLines.Append(roster.Line(line));
    }
    step.name = step.removedAt.size() == 1
                    ? NamedStep(roster.Line(step.removedAt.front()), QStringLiteral("削除"))
                    : QStringLiteral("%1 人の削除").arg(step.removedAt.size());
    return step;
}

RosterStep OverwriteStep(const Roster& roster, std::size_t line, std::string_view text) {
    RosterStep step;
    // The name comes from the new text, while the roster still holds the old line.
    step.name = NamedStep(text, QStringLiteral("上書き"));
    step.replacedAt.push_back(line);
    step.replacedBefore.Append(roster.Line(line));
    step.replacedAfter.Append(text);
    return step;
}

RosterStep ImportStep(const Roster& roster, std::span<const Roster::Replacement> overwritten,
                      std::span<const std::string_view> added) {
    RosterStep step;
    step.name = QStringLiteral("%1 人の読み込み").arg(overwritten.size() + added.size());
    // Written in ascending order, as a replay of the step reads them.
    std::vector<Roster::Replacement> sorted(overwritten.begin(), overwritten.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.index < b.index; });
    for (const Roster::Replacement& replacement : sorted) {
        step.replacedAt.push_back(replacement.index);
        step.replacedBefore.Append(roster.Line(replacement.index));
        step.replacedAfter.Append(replacement.line);
    }
    std::size_t bytes = 0;
    for (const std::string_view line : added) {
        bytes += line.size();
    }
    step.insertedAt.reserve(added.size());
    step.insertedLines.Reserve(added.size(), bytes);
    for (std::size_t k = 0; k < added.size(); ++k) {
        // Added lines are placed from the current end on: in a roster of 10, two of them get 10
        // and 11.
        step.insertedAt.push_back(roster.Count() + k);
        step.insertedLines.Append(added[k]);
    }
    return step;
}

RosterStep RecoveryStep(const Roster& before, const Roster& after) {
    RosterStep step;
    step.name = QStringLiteral("前回の変更の復元");
    const std::size_t shorter = std::min(before.Count(), after.Count());
    std::size_t head = 0;
    while (head < shorter && before.Line(head) == after.Line(head)) {
        ++head;
    }
    std::size_t tail = 0;
    while (tail < shorter - head &&
           before.Line(before.Count() - 1 - tail) == after.Line(after.Count() - 1 - tail)) {
        ++tail;
    }
    for (std::size_t line = head; line < before.Count() - tail; ++line) {
        step.removedAt.push_back(line);
        step.removedLines.Append(before.Line(line));
    }
    for (std::size_t line = head; line < after.Count() - tail; ++line) {
        // These places count in `after`, while the removed ones count in `before`.
        step.insertedAt.push_back(line);
        step.insertedLines.Append(after.Line(line));
    }
    return step;
}

}  // namespace tolvek
