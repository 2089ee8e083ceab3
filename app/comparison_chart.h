#pragma once
// The comparison's picture: a radar chart of up to six players over the four abilities, with a
// legend of names and types. Each player has a colour from a palette that stays apart for the
// common kinds of colour blindness, and a line style and a marker of its own, so that the
// players also stay apart in greyscale and in print. The same drawing fills the window and the
// saved or copied images.

#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

#include "calc/ability_chart.h"

class QPainter;

namespace tolvek {

// One compared player as the chart shows it.
struct ChartEntry {
    QString name;
    QString typeName;
    ChartValues values;
};

class ComparisonChart : public QWidget {
public:
    explicit ComparisonChart(QWidget* parent);

    void SetPlayers(std::vector<ChartEntry> players);
    const std::vector<ChartEntry>& Players() const { return players_; }

    // Draws the whole picture (background, chart, legend) into `size` from the painter's origin.
    void Paint(QPainter& painter, const QSize& size) const;

    // The colour of the player at `index` (0-5) in the chart and the legend.
    static QColor ColourOf(std::size_t index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What a screen reader is told the picture shows, since it cannot see it.
    void Describe();

    std::vector<ChartEntry> players_;
};

}  // namespace tolvek
