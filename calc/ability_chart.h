#pragma once
// Where a comparison chart of players draws: four axes (meet, power, run, defense) from one
// centre, one shared scale, and one polygon per player through its values on the axes. The
// picture itself is drawn elsewhere; this is its geometry, in a unit square.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tolvek {

// The axes, clockwise from the top: ミ, パ, 走, 守.
inline constexpr int kChartAxes = 4;

// A place in the chart: the centre is (0, 0) and each axis ends at distance 1 from it; y grows
// downwards, as on a screen.
struct ChartPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const ChartPoint&, const ChartPoint&) = default;
};

// One player's four abilities in axis order; none for a field that does not read as an integer.
using ChartValues = std::array<std::optional<std::int32_t>, kChartAxes>;

// Reads the four ability texts of a player (meet, power, run, defense) as every number is read.
ChartValues ReadChartValues(const std::array<std::string_view, kChartAxes>& texts);

// A corner of a player's polygon.
struct ChartVertex {
    int axis = 0;
    ChartPoint point;
    bool belowZero = false;  // the value is negative and is drawn at the centre
};

struct PlottedPlayer {
    // The corners on the axes whose values read, in axis order; the polygon closes by itself.
    std::vector<ChartVertex> vertices;
    // The axes whose values do not read: left out of the polygon.
    std::vector<int> unread;
};

struct ChartGeometry {
    // The value at the end of every axis: 100 while every value fits, else the smallest of
    // 1, 2 and 5 times a power of ten that holds the largest value.
    std::int64_t scale = 100;
    std::array<ChartPoint, kChartAxes> axisEnds;
    std::vector<PlottedPlayer> players;  // in the order given
};

// The scale for a largest value (negatives and none count as 0).
std::int64_t ChartScale(std::int64_t largest);

// The geometry of a chart of `players`.
ChartGeometry ChartOf(std::span<const ChartValues> players);

}  // namespace tolvek
