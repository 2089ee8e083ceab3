/*
 * Checks the report text byte for byte: what the built-in template yields, how placeholders are
 * replaced, and which of two fields supplies the player's name. ValuesFor runs the real gain
 * calculation for whole-report tests, while DistinctValues supplies made-up values for tests of
 * replacement alone. Expected Japanese text is spelled as CP932 bytes. A \x escape takes in every
 * hex digit after it, so a literal is split where the next character is one, as in "\x83" followed
 * by "A".
 */
#include "calc/report.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "calc/calculation.h"
#include "calc/player_type.h"
#include "common/placeholders.h"
#include "common/string_list.h"
#include "support/cases.h"

namespace tolvek {
namespace {

// アベレージヒッター: its long vowel mark ー is 0x81 0x5B, so the name ends in a "[" trail byte.
const std::string kAverageHitter =
    "\x83"
    "A\x83x\x83\x8C\x81[\x83W\x83q\x83"
    "b\x83^\x81[";

// The values of one calculation, built the way the calculation hands them over.
ReportValues ValuesFor(std::string name, int typeIndex, Counts counts, Abilities current) {
    ReportValues v;
    v.name = std::move(name);
    v.typeName = std::string(PlayerTypeAt(typeIndex).reportName);
    v.counts = {.batting = std::to_string(counts.batting),
                .running = std::to_string(counts.running),
                .fielding = std::to_string(counts.fielding)};
    v.current = {.meet = std::to_string(current.meet),
                 .power = std::to_string(current.power),
                 .run = std::to_string(current.run),
                 .defense = std::to_string(current.defense)};
    // Gains come first because NewValues adds them to the current abilities. For type 0 with
    // counts 10, 5, 3 they are 92, 74, 74, 66, so current values 40, 30, 50, 20 become 132, 104,
    // 124, 86.
    v.gains = Gains(typeIndex, counts);
    v.next = NewValues(current, v.gains);
    return v;
}

// Distinct values for every placeholder, so that a swapped or missed one shows.
ReportValues DistinctValues() {
    ReportValues v;
    v.name = "N";
    v.typeName = "T";
    v.counts = {.batting = "b", .running = "r", .fielding = "d"};
    v.current = {.meet = "m0", .power = "p0", .run = "r0", .defense = "d0"};
    // Gains and new values are numbers, unlike the texts above, and run in the order meet, power,
    // run, defense: 11 must appear at [m1] and 14 at [d1]. The negative -24 below shows that a
    // minus sign is kept.
    v.gains = {11, 12, 13, 14};
    v.next = {21, 22, 23, -24};
    return v;
}

TEST(BuiltInTemplateTest, FourLinesEachEndedByCrLf) {
    TStringList list;
    list.SetText(BuiltInTemplateText());
    // An assertion that stops the test, since the next check indexes into the list.
    ASSERT_EQ(list.Count(), 4u);
    EXPECT_EQ(list[0], "[name] [type]");
    EXPECT_EQ(list.Text(), BuiltInTemplateText());
}

TEST(BuiltInTemplateTest, DefaultCaseGivesTheFourLineReport) {
    TStringList list;
    list.SetText(BuiltInTemplateText());
    // The empty name still leaves the template's space before the type. With zero current
    // abilities the new values equal the gains, hence two identical last lines.
    const std::string report =
        FillTemplate(list.Text(), ValuesFor("", 0, Counts{10, 5, 3}, Abilities{}));
    // " アベレージヒッター", "打 10, 走 5, 守 3", "ミ 92, パ 74, 走 74, 守 66" twice
    EXPECT_EQ(report, " " + kAverageHitter +
                          "\r\n"
                          "\x91\xC5 10, \x91\x96 5, \x8E\xE7 3\r\n"
                          "\x83~ 92, \x83p 74, \x91\x96 74, \x8E\xE7 66\r\n"
                          "\x83~ 92, \x83p 74, \x91\x96 74, \x8E\xE7 66\r\n");
}

TEST(BuiltInTemplateTest, CurrentAbilitiesShowInTheLastLine) {
    const std::string report = FillTemplate(
        BuiltInTemplateText(), ValuesFor("Taro", 0, Counts{10, 5, 3}, Abilities{40, 30, 50, 20}));
    // "Taro アベレージヒッター", "打 10, 走 5, 守 3", "ミ 92, パ 74, 走 74, 守 66",
    // "ミ 132, パ 104, 走 124, 守 86"
    EXPECT_EQ(report, "Taro " + kAverageHitter +
                          "\r\n"
                          "\x91\xC5 10, \x91\x96 5, \x8E\xE7 3\r\n"
                          "\x83~ 92, \x83p 74, \x91\x96 74, \x8E\xE7 66\r\n"
                          "\x83~ 132, \x83p 104, \x91\x96 124, \x8E\xE7 86\r\n");
}

// The first string in each row initialises the NamedCase base, which comes before the members in
// aggregate initialisation. The views don't own their text, so rows must use storage that outlives
// the tests, such as literals.
struct FillCase : test_support::NamedCase<FillCase> {
    std::string_view templ;
    std::string_view report;
};

class FillTemplateTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillTemplateTest, ReplacesPlaceholdersOnly) {
    const FillCase& c = GetParam();
    EXPECT_EQ(FillTemplate(c.templ, DistinctValues()), c.report);
}

// Matching is exact and case-sensitive. In "\x83[bat][bat]" the lead byte 0x83 claims the first
// "[", so only the second placeholder becomes "b".
INSTANTIATE_TEST_SUITE_P(
    Cases, FillTemplateTest,
    ::testing::Values(
        FillCase{"all_seventeen",
                 "[name]|[type]|[bat]|[run]|[def]|[m0]|[p0]|[r0]|[d0]|"
                 "[m1]|[p1]|[r1]|[d1]|[m2]|[p2]|[r2]|[d2]\r\n",
                 "N|T|b|r|d|m0|p0|r0|d0|11|12|13|14|21|22|23|-24\r\n"},
        FillCase{"placeholder_twice", "[bat] and [bat]\r\n[bat]\r\n", "b and b\r\nb\r\n"},
        FillCase{"other_spellings_kept", "[NAME] [Bat] [m3] [name [ name] [name]]",
                 "[NAME] [Bat] [m3] [name [ name] N]"},
        FillCase{"no_placeholders", "plain\r\n", "plain\r\n"}, FillCase{"empty", "", ""},
        // ゼname]: the "[" is the second byte of ゼ
        FillCase{"trail_byte_bracket_not_a_placeholder", "\x83[name]\r\n", "\x83[name]\r\n"},
        FillCase{"trail_byte_bracket_then_real_one", "\x83[bat][bat]", "\x83[bat]b"}),
    test_support::RowName());

// Were the inserted name searched again for [name], replacement would never end, because the value
// contains that placeholder.
TEST(FillTemplateOrderTest, ValueInsertedEarlierIsFilledByLaterPlaceholders) {
    ReportValues v = DistinctValues();
    v.name = "[bat]/[type]/[name]/[d2]";
    // [name] itself is not searched again; everything after it in the order is.
    EXPECT_EQ(FillTemplate("<[name]>", v), "<b/T/[name]/-24>");
}

// By the time [def] puts "[bat]" into the text, the pass for [bat] is over, so it stays as
// written.
TEST(FillTemplateOrderTest, ValueInsertedLaterIsNotFilledByEarlierPlaceholders) {
    ReportValues v = DistinctValues();
    v.counts.fielding = "[bat]";
    EXPECT_EQ(FillTemplate("[def]", v), "[bat]");
}

TEST(FillTemplateOrderTest, TypeNameEndingInTrailBracketStartsNoPlaceholder) {
    // After [type] is filled, the text reads アベレージヒッター + "bat]", whose "[" is the
    // second byte of ー.
    const ReportValues v = ValuesFor("", 0, Counts{10, 5, 3}, Abilities{});
    // The batting count is 10, so a bytewise search for "[bat]" in the filled text would cut the
    // last character in half and leave 0x81 followed by "10".
    EXPECT_EQ(FillTemplate("[type]bat]", v), kAverageHitter + "bat]");
}

struct NameCase : test_support::NamedCase<NameCase> {
    std::string_view nameBox;
    std::string_view selector;
    std::string_view reportName;
};

class ReportNameTest : public ::testing::TestWithParam<NameCase> {};

// A field is passed over when it is empty or holds its own placeholder. Blanks are not trimmed, so
// " " wins over "Jiro".
TEST_P(ReportNameTest, NameBoxThenSelectorThenNothing) {
    const NameCase& c = GetParam();
    EXPECT_EQ(ReportName(c.nameBox, c.selector), c.reportName);
}

// The last two rows put each placeholder in the other field, where it is an ordinary name;
// comparing both fields with both placeholders would fail them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportNameTest,
    ::testing::Values(
        NameCase{"name_box_wins", "Taro", "Jiro", "Taro"},
        NameCase{"name_box_without_selector", "Taro", "", "Taro"},
        NameCase{"name_box_placeholder_gives_selector", kNamePlaceholder, "Jiro", "Jiro"},
        NameCase{"empty_name_box_gives_selector", "", "Jiro", "Jiro"},
        NameCase{"both_placeholders", kNamePlaceholder, kSelectorPlaceholder, ""},
        NameCase{"both_empty", "", "", ""},
        NameCase{"empty_and_selector_placeholder", "", kSelectorPlaceholder, ""},
        NameCase{"blank_name_is_a_name", " ", "Jiro", " "},
        // Only the exact placeholder of each field counts as empty.
        NameCase{"placeholder_with_blank_is_a_name", " \x91I\x8E\xE8\x91I\x91\xF0", "Jiro",
                 " \x91I\x8E\xE8\x91I\x91\xF0"},
        NameCase{"selector_placeholder_in_name_box", kSelectorPlaceholder, "Jiro",
                 kSelectorPlaceholder},
        NameCase{"name_placeholder_in_selector", "", kNamePlaceholder, kNamePlaceholder}),
    test_support::RowName());

}  // namespace
}  // namespace tolvek
