#pragma once
// The report: a user-editable template whose placeholders are filled with one calculation's
// values. All text here is CP932 bytes.

#include <string>
#include <string_view>

#include "calc/calculation.h"

namespace tolvek {

// The template used when there is no template file, one line per entry.
std::string_view BuiltInTemplateText();

// The name a report carries: the name box when it holds an entry, else the selector when it
// holds one, else nothing.
std::string ReportName(std::string_view nameBox, std::string_view selector);

// The three counts as the report prints them: the decimal text of each cleaned count.
struct CountTexts {
    std::string batting, running, fielding;
};

// The four current abilities as the report prints them, cleaned like the counts.
struct AbilityTexts {
    std::string meet, power, run, defense;
};

// Everything one report is filled with. Build it with designated initializers, so that a value
// can never land in its neighbour's placeholder.
struct ReportValues {
    std::string name;
    std::string typeName;
    CountTexts counts;
    AbilityTexts current;
    Abilities gains;
    Abilities next;
};

// The seven number boxes as the calculation cleaned them, in box order.
struct CleanInputs {
    CleanNumber batting, running, fielding;  // 打 走 守
    CleanNumber meet, power, run, defense;   // ミ パ 走 守
};

// Everything one calculation fills the report with: the gains of the type for the counts, the
// new abilities, and the cleaned numbers as text.
ReportValues ValuesFor(std::string name, int typeIndex, const CleanInputs& in);

// Replaces the seventeen placeholders in a fixed order: [name] [type] [bat] [run] [def]
// [m0] [p0] [r0] [d0] [m1] [p1] [r1] [d1] [m2] [p2] [r2] [d2]. Each replacement works on the
// text the previous one produced, so a value inserted early is searched by the later ones.
std::string FillTemplate(std::string_view templateText, const ReportValues& values);

}  // namespace tolvek
