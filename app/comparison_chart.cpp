/*
 * Draws several players' abilities over one another as outlines on shared axes, with a legend
 * beside them, and puts the same facts into words for assistive technology. SetPlayers stores the
 * entries, refreshes the description and asks for a repaint; Paint and Describe then each compute
 * the geometry anew from the stored entries, so no layout is cached. A player's position in the
 * list ties everything together: it picks the colour, line and marker, and pairs the entry with
 * its computed polygon. The geometry comes in units of the radius, and Place turns it into pixels.
 */
#include "app/comparison_chart.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>

namespace tolvek {
namespace {

// Okabe and Ito's palette, without its yellow and black (too faint on a light background, and
// the colour of the axes): these stay apart for protanopia, deuteranopia and tritanopia.
constexpr std::array<QRgb, 6> kColours = {0x0072B2, 0xD55E00, 0x009E73,
                                          0xCC79A7, 0xE69F00, 0x56B4E9};

// What still tells the players apart where colour does not (greyscale, print): each one's line.
constexpr std::array<Qt::PenStyle, 6> kLineStyles = {Qt::SolidLine,      Qt::DashLine,
                                                     Qt::DotLine,        Qt::DashDotLine,
                                                     Qt::DashDotDotLine, Qt::CustomDashLine};

enum class Marker { Circle, Square, Triangle, Diamond, TriangleDown, Cross };
// Colours, line styles and markers have six entries each and are indexed by the same player
// number, so they repeat together: player 7 takes entry 7 % 6 = 1 in all three and looks just like
// player 1. A table of another length would change that pairing.
constexpr std::array<Marker, 6> kMarkers = {Marker::Circle,  Marker::Square,       Marker::Triangle,
                                            Marker::Diamond, Marker::TriangleDown, Marker::Cross};

// Indexed by the axis numbers that the geometry uses, so the order here must match the order of
// its axis ends.
const std::array<QString, kChartAxes> kAxisNames = {QStringLiteral("ミ"), QStringLiteral("パ"),
                                                    QStringLiteral("走"), QStringLiteral("守")};

// The rings drawn across the axes, as parts of the scale.
constexpr int kRings = 4;
constexpr qreal kMarkerRadius = 4.5;
constexpr qreal kLineWidth = 2.0;

QPen PlayerPen(std::size_t index) {
    QPen pen(ComparisonChart::ColourOf(index), kLineWidth);
    pen.setStyle(kLineStyles[index % kLineStyles.size()]);
    if (pen.style() == Qt::CustomDashLine) {
        // Dash lengths count in pen widths, not pixels: with the 2.0 wide pen the leading 6 is a
        // 12 pixel dash. Entries alternate dash and gap, so their number must stay even.
        pen.setDashPattern({6, 2, 1, 2, 1, 2});
    }
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Leaves its own pen and brush set on the painter, so a caller sets its pen again before drawing
// anything else.
void DrawMarker(QPainter& painter, QPointF at, std::size_t index, bool hollow) {
    const QColor colour = ComparisonChart::ColourOf(index);
    painter.setPen(QPen(colour, 1.5));
    // A value drawn at 0 for being negative keeps only the marker's outline.
    painter.setBrush(hollow ? QBrush(Qt::NoBrush) : QBrush(colour));
    const qreal r = kMarkerRadius;
    switch (kMarkers[index % kMarkers.size()]) {
        case Marker::Circle:
            painter.drawEllipse(at, r, r);
            break;
        case Marker::Square:
            painter.drawRect(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r));
            break;
        case Marker::Triangle:
            // Screen y grows downwards, so -r is the tip above the point; with r = 4.5 the base
            // lies 3.6 below it.
            painter.drawPolygon(QPolygonF(
                {at + QPointF(0, -r), at + QPointF(r, r * 0.8), at + QPointF(-r, r * 0.8)}));
            break;
        case Marker::Diamond:
            painter.drawPolygon(QPolygonF({at + QPointF(0, -r), at + QPointF(r, 0),
                                           at + QPointF(0, r), at + QPointF(-r, 0)}));
            break;
        case Marker::TriangleDown:
            painter.drawPolygon(QPolygonF(
                {at + QPointF(0, r), at + QPointF(r, -r * 0.8), at + QPointF(-r, -r * 0.8)}));
            break;
        case Marker::Cross:
            // Two strokes have no area to fill, so a thicker pen gives the cross its weight.
            painter.setPen(QPen(colour, 2.5));
            painter.drawLine(at + QPointF(-r, -r), at + QPointF(r, r));
            painter.drawLine(at + QPointF(-r, r), at + QPointF(r, -r));
            break;
    }
}

// Scales a point given in units of the radius and moves it to the centre. With centre (170, 170)
// and radius 100, (0, -0.5) lands on (170, 120); y is not flipped, so negative y is up.
QPointF Place(ChartPoint point, QPointF centre, qreal radius) {
    return centre + QPointF(point.x * radius, point.y * radius);
}

// The rings and the axes with their names, and the scale's values along the top axis.
void DrawFrame(QPainter& painter, const ChartGeometry& chart, QPointF centre, qreal radius,
               const QPalette& palette) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette.color(QPalette::Mid), 1));
    for (int ring = 1; ring <= kRings; ++ring) {
        QPolygonF diamond;
        for (const ChartPoint& end : chart.axisEnds) {
            diamond << Place(end, centre, radius * ring / kRings);
        }
        painter.drawPolygon(diamond);
    }
    painter.setPen(QPen(palette.color(QPalette::Text), 1));
    const QFontMetricsF metrics(painter.font());
    for (std::size_t axis = 0; axis < kChartAxes; ++axis) {
        const QPointF end = Place(chart.axisEnds[axis], centre, radius);
        painter.drawLine(centre, end);
        // With an empty centre, Place gives a bare offset: 0.9 of the font height along the axis,
        // which puts the name beyond the tip. The margin in Paint has to leave room for it.
        const QPointF outward = Place(chart.axisEnds[axis], {}, metrics.height() * 0.9);
        QRectF label = metrics.boundingRect(kAxisNames[axis]);
        label.moveCenter(end + outward);
        painter.drawText(label, Qt::AlignCenter, kAxisNames[axis]);
    }
    for (int ring = 1; ring <= kRings; ++ring) {
        const QString value = QString::number(chart.scale * ring / kRings);
        const QPointF at = Place(chart.axisEnds[0], centre, radius * ring / kRings);
        // The point given to drawText is the text's baseline, so half the ascent downwards centres
        // the number roughly on its ring.
        painter.drawText(at + QPointF(4, metrics.ascent() / 2), value);
    }
}

void DrawPlayer(QPainter& painter, const PlottedPlayer& player, std::size_t index, QPointF centre,
                qreal radius) {
    // Corners keep the order of the vertices, which lets the marker loop below pair them by index.
    // A player with a single vertex gets a marker and no line, and one with none draws nothing.
    QPolygonF corners;
    for (const ChartVertex& vertex : player.vertices) {
        corners << Place(vertex.point, centre, radius);
    }
    painter.setPen(PlayerPen(index));
    // Without a fill, the outlines of players drawn earlier stay visible under later ones.
    painter.setBrush(Qt::NoBrush);
    // One outline per player: closed through every axis that reads, open when only two do.
    if (corners.size() >= 3) {
        painter.drawPolygon(corners);
    } else if (corners.size() == 2) {
        painter.drawPolyline(corners);
    }
    for (std::size_t i = 0; i < player.vertices.size(); ++i) {
        DrawMarker(painter, corners[static_cast<qsizetype>(i)], index,
                   player.vertices[i].belowZero);
    }
}

QString AxisList(const std::vector<int>& axes) {
    QStringList names;
    for (const int axis : axes) {
        names << kAxisNames[static_cast<std::size_t>(axis)];
    }
    return names.join(QLatin1Char(' '));
}

std::vector<int> AxesBelowZero(const PlottedPlayer& player) {
    std::vector<int> axes;
    for (const ChartVertex& vertex : player.vertices) {
        if (vertex.belowZero) {
            axes.push_back(vertex.axis);
        }
    }
    return axes;
}

// A legend line: the name and the type, then what the polygon does not show as it is.
QString LegendText(const ChartEntry& entry, const PlottedPlayer& player) {
    // Both values go into one arg call, so a name that itself contains %2 is not filled in with
    // the type.
    QString text = QStringLiteral("%1 (%2)").arg(entry.name, entry.typeName);
    if (const std::vector<int> below = AxesBelowZero(player); !below.empty()) {
        text += QStringLiteral(" 負の値を 0 に: %1").arg(AxisList(below));
    }
    if (!player.unread.empty()) {
        text += QStringLiteral(" 読めない: %1").arg(AxisList(player.unread));
    }
    return text;
}

// Passes the values in the order of the entries; callers index the resulting players with the same
// number as the entries. All players go in together because they share one scale.
ChartGeometry GeometryOf(const std::vector<ChartEntry>& players) {
    std::vector<ChartValues> values;
    values.reserve(players.size());
    for (const ChartEntry& entry : players) {
        values.push_back(entry.values);
    }
    return ChartOf(values);
}

}  // namespace

ComparisonChart::ComparisonChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Chart"));
    setAccessibleName(QStringLiteral("能力の比較図"));
    // Reachable by Tab, so that a screen reader reads the description of the picture.
    setFocusPolicy(Qt::TabFocus);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // Gives the still empty chart its description before any players are set.
    Describe();
}

QColor ComparisonChart::ColourOf(std::size_t index) {
    // This QColor constructor ignores the alpha byte, so table values such as 0x0072B2 come out
    // opaque.
    return QColor(kColours[index % kColours.size()]);
}

void ComparisonChart::SetPlayers(std::vector<ChartEntry> players) {
    players_ = std::move(players);
    // Describe reads the stored players, so it must come after the move; update only schedules the
    // repaint.
    Describe();
    update();
}

QSize ComparisonChart::sizeHint() const {
    return {560, 340};
}

QSize ComparisonChart::minimumSizeHint() const {
    return {320, 200};
}

void ComparisonChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter, size());
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // A one pixel outline falls just outside the rectangle on the right and bottom; taking one
        // off both sides keeps it within the widget. It is drawn here, not in Paint, so that
        // Paint's picture carries no focus frame.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void ComparisonChart::Paint(QPainter& painter, const QSize& size) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    painter.fillRect(QRect(QPoint(0, 0), size), palette().color(QPalette::Base));
    const ChartGeometry chart = GeometryOf(players_);
    const QFontMetricsF metrics(font());

    // The legend takes the right side, up to two fifths of the width; the chart the rest.
    qreal legendWidth = 0;
    std::vector<QString> legend;
    for (std::size_t i = 0; i < players_.size(); ++i) {
        legend.push_back(LegendText(players_[i], chart.players[i]));
        legendWidth = std::max(legendWidth, metrics.horizontalAdvance(legend.back()));
    }
    const qreal sample = 36;  // the line and marker before each legend text
    // A 300 pixel text asks for 300 + 36 + 16 = 352, but a 560 pixel wide chart caps the legend at
    // 224 and leaves 336 for the polygon.
    legendWidth = std::min(legendWidth + sample + 16, size.width() * 0.4);
    const qreal chartWidth = size.width() - legendWidth;
    const qreal margin = metrics.height() * 1.6;
    // At 336 by 340 with a 15 pixel font height, the margin is 24 and the radius 336 / 2 - 24 =
    // 144. The floor of 10 keeps the radius positive in a tiny area, where a negative one would
    // turn the figure over.
    const qreal radius =
        std::max<qreal>(10, std::min(chartWidth, qreal(size.height())) / 2 - margin);
    const QPointF centre(chartWidth / 2, size.height() / 2.0);

    DrawFrame(painter, chart, centre, radius, palette());
    for (std::size_t i = 0; i < chart.players.size(); ++i) {
        DrawPlayer(painter, chart.players[i], i, centre, radius);
    }

    const qreal lineHeight = std::max(metrics.height(), 2 * kMarkerRadius) + 6;
    // Centres the legend vertically: three lines of 21 in a height of 340 start at 170 - 31.5 =
    // 138.5. A long legend starts no higher than 8.
    qreal y =
        std::max(8.0, size.height() / 2.0 - lineHeight * static_cast<qreal>(legend.size()) / 2);
    for (std::size_t i = 0; i < legend.size(); ++i, y += lineHeight) {
        const qreal middle = y + lineHeight / 2;
        painter.setPen(PlayerPen(i));
        painter.drawLine(QPointF(chartWidth, middle), QPointF(chartWidth + sample - 8, middle));
        // The sample marker is filled even for a player with negative values; the legend text
        // names those axes.
        DrawMarker(painter, QPointF(chartWidth + (sample - 8) / 2, middle), i, false);
        painter.setPen(palette().color(QPalette::Text));
        // An uncapped legend leaves 12 pixels more than its longest text needs, so eliding takes
        // effect only once the width is capped. The accessible description keeps the full text.
        const QRectF text(chartWidth + sample, y, legendWidth - sample - 4, lineHeight);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(legend[i], Qt::ElideRight, text.width()));
    }
    painter.restore();
}

// Must run after each change of the players, since the description is stored text and does not
// follow them by itself.
void ComparisonChart::Describe() {
    if (players_.empty()) {
        setAccessibleDescription(QStringLiteral("比較する選手がいません"));
        return;
    }
    const ChartGeometry chart = GeometryOf(players_);
    QStringList lines;
    lines << QStringLiteral("%1 人のレーダーチャート。軸はミ、パ、走、守、目盛りは 0 から %2")
                 .arg(players_.size())
                 .arg(chart.scale);
    for (std::size_t i = 0; i < players_.size(); ++i) {
        lines << LegendText(players_[i], chart.players[i]);
    }
    lines << QStringLiteral("数値は下の表にあります");
    setAccessibleDescription(lines.join(QStringLiteral("。")));
}

}  // namespace tolvek
