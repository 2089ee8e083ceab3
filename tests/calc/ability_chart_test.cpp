/*
 * Checks chart geometry against tables of player values, and the reading of the texts such values
 * come from. Each chart row goes through ChartOf once; the result is compared first for its scale,
 * then player by player and axis by axis. Expected corners are written as fractions of an axis and
 * placed with the axis ends that ChartOf itself returned, so the directions of the axes are pinned
 * separately, on a chart without players. The reading tests pass four texts to ReadChartValues and
 * expect an empty value where a text is not a number.
 */
#include "calc/ability_chart.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "support/cases.h"

namespace tolvek {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::optional<std::int32_t> kUnread;

// What one player's polygon must be: per axis its distance from the centre, none when the axis
// is left out; and which axes are marked as drawn at 0 for a negative value.
struct PlayerShape {
    // A fraction of the axis length, not a value: 60 on a scale of 100 is 0.6.
    std::array<std::optional<double>, kChartAxes> reach;
    // Defaults to false throughout, so rows without negative values can leave it out.
    std::array<bool, kChartAxes> belowZero{};
};

struct ChartCase : test_support::NamedCase<ChartCase> {
    std::vector<ChartValues> players;
    std::int64_t scale;
    std::vector<PlayerShape> shapes;
};

class ChartTest : public ::testing::TestWithParam<ChartCase> {};

// Where a value lies along an axis: the axis end scaled by the reach.
ChartPoint Along(const ChartGeometry& chart, int axis, double reach) {
    const ChartPoint end = chart.axisEnds[static_cast<std::size_t>(axis)];
    return {end.x * reach, end.y * reach};
}

TEST_P(ChartTest, ScaleAndPolygons) {
    const ChartCase& row = GetParam();
    const ChartGeometry chart = ChartOf(row.players);
    EXPECT_EQ(chart.scale, row.scale);
    // Fatal on a mismatch, because the loop below indexes chart.players by the row's own count.
    ASSERT_EQ(chart.players.size(), row.shapes.size());
    for (std::size_t p = 0; p < row.shapes.size(); ++p) {
        SCOPED_TRACE(testing::Message() << "player " << p);
        const PlottedPlayer& plotted = chart.players[p];
        // Runs over the vertices separately from the axis number, since a left-out axis has no
        // vertex. With reaches 0.7, none, 0.3, 0.2, vertex 1 belongs to axis 2.
        std::size_t corner = 0;
        std::vector<int> unread;
        for (int axis = 0; axis < kChartAxes; ++axis) {
            const auto& reach = row.shapes[p].reach[static_cast<std::size_t>(axis)];
            if (!reach) {
                unread.push_back(axis);
                continue;
            }
            ASSERT_LT(corner, plotted.vertices.size()) << "axis " << axis;
            const ChartVertex& vertex = plotted.vertices[corner++];
            EXPECT_EQ(vertex.axis, axis);
            const ChartPoint expected = Along(chart, axis, *reach);
            EXPECT_NEAR(vertex.point.x, expected.x, 1e-9) << "axis " << axis;
            EXPECT_NEAR(vertex.point.y, expected.y, 1e-9) << "axis " << axis;
            EXPECT_EQ(vertex.belowZero, row.shapes[p].belowZero[static_cast<std::size_t>(axis)])
                << "axis " << axis;
        }
        // Catches surplus vertices, which the loop above would never look at.
        EXPECT_EQ(corner, plotted.vertices.size());
        // Filled in ascending axis order, so the order of the plotted list is checked too.
        EXPECT_EQ(plotted.unread, unread);
    }
}

// The expected scales are shared by all players of a chart and do not fall below 100, even for
// zeros or negatives alone. Larger maxima round up to 1, 2 or 5 times a power of ten: 101 gives
// 200, 1234 gives 2000, and 500 stays 500. The largest 32-bit value gives 5000000000, which is why
// scale is 64 bits wide. A reach is value over scale, as in 1234 / 2000 = 0.617.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChartTest,
    ::testing::Values(
        ChartCase{"OnePlayer", {{60, 50, 25, 100}}, 100, {{{0.6, 0.5, 0.25, 1.0}}}},
        ChartCase{"SixPlayersShareOneScale",
                  {{10, 20, 30, 40},
                   {50, 60, 70, 80},
                   {90, 100, 0, 5},
                   {1, 2, 3, 4},
                   {100, 100, 100, 100},
                   {0, 0, 0, 99}},
                  100,
                  {{{0.1, 0.2, 0.3, 0.4}},
                   {{0.5, 0.6, 0.7, 0.8}},
                   {{0.9, 1.0, 0.0, 0.05}},
                   {{0.01, 0.02, 0.03, 0.04}},
                   {{1.0, 1.0, 1.0, 1.0}},
                   {{0.0, 0.0, 0.0, 0.99}}}},
        ChartCase{"AllZeros",
                  {{0, 0, 0, 0}, {0, 0, 0, 0}},
                  100,
                  {{{0.0, 0.0, 0.0, 0.0}}, {{0.0, 0.0, 0.0, 0.0}}}},
        ChartCase{"OneValueJustPastTheUsualScale",
                  {{101, 50, 50, 50}},
                  200,
                  {{{0.505, 0.25, 0.25, 0.25}}}},
        ChartCase{"OneValueFarAboveTheRest",
                  {{40, 40, 40, 40}, {30, 1234, 20, 10}},
                  2000,
                  {{{0.02, 0.02, 0.02, 0.02}}, {{0.015, 0.617, 0.01, 0.005}}}},
        ChartCase{"ARoundLargestIsTheScaleItself", {{500, 0, 0, 0}}, 500, {{{1.0, 0.0, 0.0, 0.0}}}},
        ChartCase{"TheLargestValueThereIs",
                  {{kMax, 0, 0, 0}},
                  5000000000,
                  {{{kMax / 5e9, 0.0, 0.0, 0.0}}}},
        ChartCase{"NegativesAreDrawnAtZeroAndMarked",
                  {{-5, 50, std::numeric_limits<std::int32_t>::min(), 80}},
                  100,
                  {{{0.0, 0.5, 0.0, 0.8}, {true, false, true, false}}}},
        ChartCase{"OnlyNegativesKeepTheUsualScale",
                  {{-500, -1, -1, -1}},
                  100,
                  {{{0.0, 0.0, 0.0, 0.0}, {true, true, true, true}}}},
        ChartCase{"AFieldThatDoesNotReadIsLeftOut",
                  {{70, kUnread, 30, 20}, {kUnread, kUnread, kUnread, kUnread}},
                  100,
                  {{{0.7, std::nullopt, 0.3, 0.2}},
                   {{std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}}),
    test_support::RowName());

// The top is at y = -1, so y grows downwards. The axis ends must be there even when the chart has
// no players.
TEST(ChartAxes, RunClockwiseFromTheTop) {
    const ChartGeometry chart = ChartOf({});
    EXPECT_EQ(chart.axisEnds[0], (ChartPoint{0, -1}));
    EXPECT_EQ(chart.axisEnds[1], (ChartPoint{1, 0}));
    EXPECT_EQ(chart.axisEnds[2], (ChartPoint{0, 1}));
    EXPECT_EQ(chart.axisEnds[3], (ChartPoint{-1, 0}));
    EXPECT_TRUE(chart.players.empty());
}

struct ReadCase : test_support::NamedCase<ReadCase> {
    std::array<std::string_view, kChartAxes> texts;
    ChartValues values;
};

class ReadChartValuesTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadChartValuesTest, ReadsEachFieldAsANumberBoxIsRead) {
    EXPECT_EQ(ReadChartValues(GetParam().texts), GetParam().values);
}

// A leading $ marks hexadecimal, so $10 reads as 16, and leading zeros are accepted. A trailing
// blank or a number beyond 32 bits makes the field unread instead of being trimmed or clamped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadChartValuesTest,
    ::testing::Values(ReadCase{"Plain", {"60", "50", "25", "100"}, {60, 50, 25, 100}},
                      ReadCase{"NegativeAndHex", {"-3", "$10", "0", "007"}, {-3, 16, 0, 7}},
                      ReadCase{"EmptyAndTextDoNotRead",
                               {"", "abc", "12 ", "99999999999"},
                               {kUnread, kUnread, kUnread, kUnread}}),
    test_support::RowName());

}  // namespace
}  // namespace tolvek
