/*
 * Turns the ability texts of players into points on a four-axis chart. Texts are first read into
 * optional integers; one scale is then chosen from the largest value among all players, so their
 * shapes can be compared. Each value becomes a point between the centre and its axis end, in unit
 * coordinates.
 */
#include "calc/ability_chart.h"

#include <algorithm>

#include "common/integer.h"

namespace tolvek {
namespace {

// The scale while every value fits in it: the range abilities usually stay in.
constexpr std::int64_t kUsualScale = 100;

constexpr std::array<ChartPoint, kChartAxes> kAxisEnds = {ChartPoint{0, -1}, ChartPoint{1, 0},
                                                          ChartPoint{0, 1}, ChartPoint{-1, 0}};

ChartVertex VertexOn(int axis, std::int32_t value, std::int64_t scale) {
    const ChartPoint end = kAxisEnds[static_cast<std::size_t>(axis)];
    const double reach = value < 0 ? 0.0 : static_cast<double>(value) / static_cast<double>(scale);
    // A negative value is drawn at the centre and flagged, so it can be told from a real 0.
    return {axis, {end.x * reach, end.y * reach}, value < 0};
}

PlottedPlayer Plot(const ChartValues& values, std::int64_t scale) {
    PlottedPlayer plotted;
    for (int axis = 0; axis < kChartAxes; ++axis) {
        // Tests whether a number was read, not its value, so 0 still gets a vertex.
        if (const std::optional<std::int32_t> value = values[static_cast<std::size_t>(axis)]) {
            plotted.vertices.push_back(VertexOn(axis, *value, scale));
        } else {
            plotted.unread.push_back(axis);
        }
    }
    return plotted;
}

}  // namespace

ChartValues ReadChartValues(const std::array<std::string_view, kChartAxes>& texts) {
    ChartValues values;
    std::transform(texts.begin(), texts.end(), values.begin(),
                   [](std::string_view text) { return ReadInteger(text); });
    return values;
}

// For 250, 100 and 200 are too small, so the scale is 500; 501 gives 1000. The largest 32-bit
// value gives 5,000,000,000, hence the 64-bit type.
std::int64_t ChartScale(std::int64_t largest) {
    if (largest <= kUsualScale) {
        return kUsualScale;
    }
    // A round value: the first of 1, 2, 5 times a power of ten that is not below the largest.
    for (std::int64_t power = kUsualScale;; power *= 10) {
        for (const std::int64_t step : {1, 2, 5}) {
            if (step * power >= largest) {
                return step * power;
            }
        }
    }
}

ChartGeometry ChartOf(std::span<const ChartValues> players) {
    std::int64_t largest = 0;
    for (const ChartValues& values : players) {
        for (const std::optional<std::int32_t>& value : values) {
            // Unread and negative values never raise the scale; with no players it stays at 100.
            largest = std::max<std::int64_t>(largest, value.value_or(0));
        }
    }
    ChartGeometry chart;
    chart.scale = ChartScale(largest);
    chart.axisEnds = kAxisEnds;
    for (const ChartValues& values : players) {
        chart.players.push_back(Plot(values, chart.scale));
    }
    return chart;
}

}  // namespace tolvek
