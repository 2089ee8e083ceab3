/*
 * Checks the arithmetic from player type and counts to new abilities, and the cleaning of number
 * boxes. The type table is pinned row by row, then Gains is compared with literal results and with
 * a second calculation, Reference, built on coefficients written out here. Reference works in 64
 * bits and cuts the result to 32, which lets the wrap-around of huge counts be checked as well.
 * NewValues is tested on its own with given gains, and Clean with texts that are kept or replaced
 * by zero.
 */
#include "calc/calculation.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

#include "calc/player_type.h"
#include "support/cases.h"

namespace tolvek {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// The fields are filled by position in the rows below, after the name that initialises the base,
// so reordering them means reordering the rows.
struct TypeCase : test_support::NamedCase<TypeCase> {
    int index;
    int code;
    std::string_view reportName;
    Ability extra;
};

class PlayerTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(PlayerTypeTest, RowOfTheTypeTable) {
    const TypeCase& c = GetParam();
    const PlayerType& type = PlayerTypeAt(c.index);
    EXPECT_EQ(type.code, c.code);
    EXPECT_EQ(type.reportName, c.reportName);
    EXPECT_EQ(type.extra, c.extra);
}

// 投手
constexpr std::string_view kPitcher = "\x93\x8A\x8E\xE8";

// Codes are the index plus one for 0 to 4, and an index outside the table, such as 5, 7 or -1,
// must give the pitcher row. Some names are split into several literals because a hexadecimal
// escape takes every hex digit that follows: \x83 directly before an A would be read as one longer
// escape.
INSTANTIATE_TEST_SUITE_P(Cases, PlayerTypeTest,
                         ::testing::Values(
                             // アベレージヒッター
                             TypeCase{"average_hitter", 0, 1,
                                      "\x83"
                                      "A\x83x\x83\x8C\x81[\x83W\x83q\x83"
                                      "b\x83^\x81[",
                                      Ability::Meet},
                             // スラッガー
                             TypeCase{"slugger", 1, 2,
                                      "\x83X\x83\x89\x83"
                                      "b\x83K\x81[",
                                      Ability::Power},
                             // スピードスター
                             TypeCase{"speed_star", 2, 3, "\x83X\x83s\x81[\x83h\x83X\x83^\x81[",
                                      Ability::Run},
                             // 守備職人
                             TypeCase{"fielding_specialist", 3, 4,
                                      "\x8E\xE7\x94\xF5\x90"
                                      "E\x90l",
                                      Ability::Defense},
                             TypeCase{"pitcher", 4, 5, kPitcher, Ability::None},
                             TypeCase{"index_5_is_pitcher", 5, 5, kPitcher, Ability::None},
                             TypeCase{"index_7_is_pitcher", 7, 5, kPitcher, Ability::None},
                             TypeCase{"index_minus_1_is_pitcher", -1, 5, kPitcher, Ability::None}),
                         test_support::RowName());

struct GainsCase : test_support::NamedCase<GainsCase> {
    int index;
    Abilities gains;  // for B = 10, R = 5, D = 3
};

class GainsTest : public ::testing::TestWithParam<GainsCase> {};

TEST_P(GainsTest, TenFiveThree) {
    const GainsCase& c = GetParam();
    EXPECT_EQ(Gains(c.index, Counts{10, 5, 3}), c.gains);
}

// For the average hitter, meet is 6*10 + 4*5 + 4*3 = 92, while a type without that bonus gets 5*10
// + 3*5 + 3*3 = 74. The bonus adds one per count of any kind, here 18, to the type's own ability,
// which also takes defense from 66 to 84.
INSTANTIATE_TEST_SUITE_P(Cases, GainsTest,
                         ::testing::Values(GainsCase{"average_hitter", 0, {92, 74, 74, 66}},
                                           GainsCase{"slugger", 1, {74, 92, 74, 66}},
                                           GainsCase{"speed_star", 2, {74, 74, 92, 66}},
                                           GainsCase{"fielding_specialist", 3, {74, 74, 74, 84}},
                                           GainsCase{"pitcher", 4, {74, 74, 74, 66}},
                                           GainsCase{"index_7_as_pitcher", 7, {74, 74, 74, 66}},
                                           GainsCase{
                                               "index_minus_1_as_pitcher", -1, {74, 74, 74, 66}}),
                         test_support::RowName());

// The coefficients per type, rows meet, power, run, defense; columns bat, run, def.
using Matrix = std::array<std::array<std::int64_t, 3>, 4>;

Matrix CoefficientsOf(int index) {
    Matrix m{{{5, 3, 3}, {5, 3, 3}, {3, 7, 3}, {3, 3, 7}}};
    // Types 0 to 3 favour the row with their own number; other indexes keep the plain
    // coefficients. The check also keeps -1 from becoming a huge array index in the cast.
    if (index >= 0 && index <= 3) {
        for (std::int64_t& w : m[static_cast<std::size_t>(index)]) {
            ++w;
        }
    }
    return m;
}

Abilities Reference(int index, Counts c) {
    const Matrix m = CoefficientsOf(index);
    std::array<std::int32_t, 4> out{};
    for (std::size_t row = 0; row < 4; ++row) {
        // The coefficients are 64-bit, so the products are too. A row adds up to at most 14, so
        // the sum stays far inside 64 bits for any 32-bit counts.
        const std::int64_t wide =
            m[row][0] * c.batting + m[row][1] * c.running + m[row][2] * c.fielding;
        // Keeps the low 32 bits and reads them as signed. For example, 5 * 715827883 = 3579139415
        // becomes -715827881.
        out[row] = static_cast<std::int32_t>(static_cast<std::uint32_t>(wide & 0xFFFFFFFF));
    }
    return {out[0], out[1], out[2], out[3]};
}

// A single count of one kind leaves just one column of the matrix in the result, so a wrong
// coefficient shows up by type, ability and count. These plain tests register as GainsTest and the
// table above as Cases/GainsTest, so their different fixtures do not clash.
TEST(GainsTest, EachCountAloneGivesItsCoefficients) {
    const Counts units[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int index = 0; index < kPlayerTypeCount; ++index) {
        const Matrix m = CoefficientsOf(index);
        for (std::size_t col = 0; col < 3; ++col) {
            SCOPED_TRACE("type " + std::to_string(index) + ", count " + std::to_string(col));
            const Abilities g = Gains(index, units[col]);
            EXPECT_EQ(g.meet, m[0][col]);
            EXPECT_EQ(g.power, m[1][col]);
            EXPECT_EQ(g.run, m[2][col]);
            EXPECT_EQ(g.defense, m[3][col]);
        }
    }
}

TEST(GainsTest, ZeroCountsGiveZeroGainsForEveryType) {
    // Starts one before the table and ends one past it, to include indexes that fall back to the
    // pitcher.
    for (int index = -1; index <= kPlayerTypeCount; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(Gains(index, Counts{0, 0, 0}), (Abilities{0, 0, 0, 0}));
    }
}

TEST(GainsTest, HugeCountsWrapAroundLikeThirtyTwoBitRegisters) {
    // 715827883 is the smallest count whose triple, 2147483649, passes the 32-bit maximum, so even
    // the smallest coefficient wraps.
    const Counts edges[] = {{kMax, kMax, kMax}, {kMax, 0, 0},          {0, kMax, 1},
                            {kMin, kMin, kMin}, {1 << 30, 1 << 29, 3}, {715827883, 1, 0}};
    for (int index = 0; index < kPlayerTypeCount; ++index) {
        for (const Counts& c : edges) {
            SCOPED_TRACE("type " + std::to_string(index) + ": " + std::to_string(c.batting) + ", " +
                         std::to_string(c.running) + ", " + std::to_string(c.fielding));
            EXPECT_EQ(Gains(index, c), Reference(index, c));
        }
    }
    // A fixed seed makes a failure repeatable.
    std::mt19937 gen(314159u);
    for (int i = 0; i < 20000; ++i) {
        // Gives -1 to 5, so indexes on both sides of the table are drawn too.
        const int index = static_cast<int>(gen() % 7) - 1;
        // The shift drops one of 32 random bits, leaving 0 to 2147483647; negative counts are
        // covered by the edge list alone.
        const Counts c{static_cast<std::int32_t>(gen() >> 1), static_cast<std::int32_t>(gen() >> 1),
                       static_cast<std::int32_t>(gen() >> 1)};
        const Abilities got = Gains(index, c);
        const Abilities want = Reference(index, c);
        ASSERT_EQ(got, want) << "type " << index << ": " << c.batting << ", " << c.running << ", "
                             << c.fielding;
    }
}

TEST(NewValuesTest, AddsGainsToCurrentAbilities) {
    EXPECT_EQ(NewValues({40, 30, 50, 20}, {92, 74, 74, 66}), (Abilities{132, 104, 124, 86}));
    EXPECT_EQ(NewValues({0, 0, 0, 0}, {92, 74, 74, 66}), (Abilities{92, 74, 74, 66}));
    EXPECT_EQ(NewValues({7, 8, 9, 10}, {0, 0, 0, 0}), (Abilities{7, 8, 9, 10}));
    EXPECT_EQ(NewValues({1, 2, 3, 4}, {10, 20, 30, 40}), (Abilities{11, 22, 33, 44}));
}

TEST(NewValuesTest, WrapsAroundPerAbility) {
    // Each ability wraps by itself: the maximum plus 1 gives the minimum, and the maximum twice
    // gives 4294967294, which reads as -2.
    EXPECT_EQ(NewValues({kMax, 1, kMax, 0}, {1, kMax, kMax, kMin}),
              (Abilities{kMin, kMin, -2, kMin}));
}

// The text is the number in plain decimal, whereas boxText is what to write back into the box,
// empty when the box keeps what was typed.
struct CleanCase : test_support::NamedCase<CleanCase> {
    std::string_view box;
    std::int32_t value;
    std::string_view text;
    std::optional<std::string> boxText;
};

class CleanTest : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanTest, ValueTextAndBox) {
    const CleanCase& c = GetParam();
    const CleanNumber n = Clean(c.box);
    EXPECT_EQ(n.value, c.value);
    EXPECT_EQ(n.text, c.text);
    EXPECT_EQ(n.boxText, c.boxText);
}

const std::optional<std::string> kKeep = std::nullopt;
const std::optional<std::string> kZero = std::string("0");

// A text that reads as zero or more keeps its box, even when its plain form differs, as 007 does
// from 7. Negative and unreadable texts both become 0, and the box is rewritten to match. A blank
// is accepted in front but not behind, and 2147483648, one past the maximum, counts as unreadable.
INSTANTIATE_TEST_SUITE_P(
    Cases, CleanTest,
    ::testing::Values(
        CleanCase{"plain", "12", 12, "12", kKeep}, CleanCase{"zero", "0", 0, "0", kKeep},
        CleanCase{"leading_zeros_kept_in_box", "007", 7, "7", kKeep},
        CleanCase{"leading_blank_kept_in_box", " 12", 12, "12", kKeep},
        CleanCase{"plus_sign", "+5", 5, "5", kKeep},
        CleanCase{"hexadecimal", "$1F", 31, "31", kKeep},
        CleanCase{"minus_zero_reads_zero", "-0", 0, "0", kKeep},
        CleanCase{"max", "2147483647", kMax, "2147483647", kKeep},
        CleanCase{"negative", "-5", 0, "0", kZero},
        CleanCase{"negative_current_ability", "-3", 0, "0", kZero},
        CleanCase{"negative_hexadecimal", "$FFFFFFFF", 0, "0", kZero},
        CleanCase{"min", "-2147483648", 0, "0", kZero}, CleanCase{"letters", "abc", 0, "0", kZero},
        CleanCase{"empty", "", 0, "0", kZero}, CleanCase{"trailing_blank", "12 ", 0, "0", kZero},
        CleanCase{"out_of_range", "2147483648", 0, "0", kZero},
        // ７
        CleanCase{"full_width_digit", "\x82V", 0, "0", kZero}),
    test_support::RowName());

}  // namespace
}  // namespace tolvek
