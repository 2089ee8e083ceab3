/*
 * Builds the text of a report from cleaned inputs and a template. ValuesFor runs the calculation
 * and gathers numbers and texts into one ReportValues, with the name passed in by the caller, and
 * FillTemplate then puts them in place of the placeholders. The functions share no state, so the
 * same arguments give the same report.
 */
#include "calc/report.h"

#include <array>
#include <utility>

#include "calc/player_type.h"
#include "common/integer.h"
#include "common/placeholders.h"
#include "common/text.h"

namespace tolvek {

std::string_view BuiltInTemplateText() {
    // The current abilities ([m0], [p0], [r0], [d0]) do not appear here, though FillTemplate fills
    // them in a template that has them.
    return "[name] [type]\r\n"
           // 打 [bat], 走 [run], 守 [def]
           "\x91\xC5 [bat], \x91\x96 [run], \x8E\xE7 [def]\r\n"
           // ミ [m1], パ [p1], 走 [r1], 守 [d1]
           "\x83~ [m1], \x83p [p1], \x91\x96 [r1], \x8E\xE7 [d1]\r\n"
           // ミ [m2], パ [p2], 走 [r2], 守 [d2]
           "\x83~ [m2], \x83p [p2], \x91\x96 [r2], \x8E\xE7 [d2]\r\n";
}

std::string ReportName(std::string_view nameBox, std::string_view selector) {
    if (IsEntered(nameBox, kNamePlaceholder)) {
        return std::string(nameBox);
    }
    if (IsEntered(selector, kSelectorPlaceholder)) {
        return std::string(selector);
    }
    // An empty name makes [name] vanish from the report instead of staying visible.
    return {};
}

ReportValues ValuesFor(std::string name, int typeIndex, const CleanInputs& in) {
    // The calculation takes the `value` of each cleaned number while the report takes its `text`,
    // so a box showing 007 counts as 7 and prints as 7.
    const Abilities gains = Gains(
        typeIndex,
        {.batting = in.batting.value, .running = in.running.value, .fielding = in.fielding.value});
    const Abilities current{.meet = in.meet.value,
                            .power = in.power.value,
                            .run = in.run.value,
                            .defense = in.defense.value};
    return ReportValues{.name = std::move(name),
                        .typeName = std::string(PlayerTypeAt(typeIndex).reportName),
                        .counts = {.batting = in.batting.text,
                                   .running = in.running.text,
                                   .fielding = in.fielding.text},
                        .current = {.meet = in.meet.text,
                                    .power = in.power.text,
                                    .run = in.run.text,
                                    .defense = in.defense.text},
                        .gains = gains,
                        .next = NewValues(current, gains)};
}

std::string FillTemplate(std::string_view templateText, const ReportValues& v) {
    // Row order is replacement order. A name containing [bat] has it replaced by the batting
    // count, because [name] is handled first; the decimal texts hold no brackets, so they bring in
    // no new placeholder.
    const std::array<std::pair<std::string_view, std::string>, 17> replacements{{
        {"[name]", v.name},
        {"[type]", v.typeName},
        {"[bat]", v.counts.batting},
        {"[run]", v.counts.running},
        {"[def]", v.counts.fielding},
        {"[m0]", v.current.meet},
        {"[p0]", v.current.power},
        {"[r0]", v.current.run},
        {"[d0]", v.current.defense},
        {"[m1]", DecimalText(v.gains.meet)},
        {"[p1]", DecimalText(v.gains.power)},
        {"[r1]", DecimalText(v.gains.run)},
        {"[d1]", DecimalText(v.gains.defense)},
        {"[m2]", DecimalText(v.next.meet)},
        {"[p2]", DecimalText(v.next.power)},
        {"[r2]", DecimalText(v.next.run)},
        {"[d2]", DecimalText(v.next.defense)},
    }};
    std::string text(templateText);
    for (const auto& [placeholder, value] : replacements) {
        text = ReplaceAll(text, placeholder, value);
    }
    return text;
}

}  // namespace tolvek
