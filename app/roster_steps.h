#pragma once
// One step of the roster's undo history: what a change did to the roster, kept so that it can
// be taken back and made again exactly, the same line bytes at the same places. A step is
// overwrites, then removals, then lines put in; taking it back does the opposite in the
// opposite order.

#include <QString>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "store/line_buffer.h"
#include "store/roster.h"

namespace tolvek {

struct RosterStep {
    QString name;  // what the user did, e.g. 「山田」の削除; the commands name the step by it

    // Lines that got new text: where, and the text before and after.
    std::vector<std::size_t> replacedAt;
    LineBuffer replacedBefore, replacedAfter;
    // Lines removed: where each stood before the removal (ascending), and its text.
    std::vector<std::size_t> removedAt;
    LineBuffer removedLines;
    // Lines put in: where each stands afterwards (ascending), and its text.
    std::vector<std::size_t> insertedAt;
    LineBuffer insertedLines;

    // The memory the step holds, roughly.
    std::size_t Cost() const;
    // Lets go of the texts: an old step dropped from a history that grew too large.
    void Forget();
};

// The steps of each change, named for the user. Each reads the roster before the change.
RosterStep StoreStep(std::size_t line, std::string_view text);
RosterStep RemovalStep(const Roster& roster, std::span<const std::size_t> lines);
RosterStep OverwriteStep(const Roster& roster, std::size_t line, std::string_view text);
RosterStep ImportStep(const Roster& roster, std::span<const Roster::Replacement> overwritten,
                      std::span<const std::string_view> added);
// What recovering journals made of the roster `before`: the lines between the first and the
// last that differ from `after`, taken out and put in.
RosterStep RecoveryStep(const Roster& before, const Roster& after);

// The player a line names, for a step's name: its name before " " and "=", or the line.
QString StepPlayerName(std::string_view line);

}  // namespace tolvek
