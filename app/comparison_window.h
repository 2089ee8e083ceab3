#pragma once
// The comparison: a window of its own that holds up to six players side by side, as a radar
// chart of their four abilities and, below it, a table of the same numbers (what a screen
// reader reads and what copying takes as text). Stored players come from the player list and
// follow the roster: one deleted leaves, one overwritten shows its new abilities. A calculated
// result can be added from the main window to be held against them.

#include <QImage>
#include <QWidget>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "calc/ability_chart.h"
#include "calc/calculation.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace tolvek {

class Announcer;
class ComparisonChart;
class PlayerCommands;
class RosterSession;

// How a picture of the chart is written.
enum class ChartImageFormat { Png, Svg };

class ComparisonWindow : public QWidget {
public:
    static constexpr std::size_t kMaxPlayers = 6;

    ComparisonWindow(QWidget* parent, RosterSession& session, PlayerCommands& commands);

    ComparisonChart* Chart;
    QTableWidget* Table;
    QLabel* Note;  // what was left out, when anything was
    QPushButton* SaveButton;
    QPushButton* CopyButton;

    // Compares the players on roster lines `lines` (the first six of them), in that order.
    void ShowLines(const std::vector<std::size_t>& lines);
    // Adds a player that is not stored, such as a calculation's result; false when the
    // comparison is full.
    bool AddPlayer(const QString& name, int typeIndex, const Abilities& abilities);
    std::size_t PlayerCount() const { return players_.size(); }

    // The table as tab-separated lines, its heads first.
    QString TableText() const;
    // The picture at the chart's size times `scale`.
    QImage Picture(int scale) const;
    // The same as the bytes of a file.
    QByteArray ImageBytes(ChartImageFormat format, int scale) const;
    // Writes the picture to `path`; reports a failure and returns false.
    bool WriteImage(const QString& path, ChartImageFormat format, int scale);
    // Asks where and how to save the picture, then writes it.
    void SaveImage();
    // Puts the picture and the table's text on the clipboard.
    void CopyToClipboard();

private:
    // One compared player: the texts of its line (CP932), and the roster line it was read
    // from; none for a player that is not stored.
    struct Compared {
        std::string name;
        std::string type;
        std::array<std::string, kChartAxes> abilities;
        std::optional<std::size_t> line;
    };
    static std::optional<Compared> ReadLine(std::string_view text, std::size_t line);

    // Building the window, in this order.
    void CreateTable();
    void CreateButtons();
    void LayOut();
    void CreateCommands();
    void FollowRoster();

    // Following the roster.
    void LinesRemoved(const std::vector<std::size_t>& lines);
    void LineReplaced(std::size_t line);
    void RosterReset();

    void ShowPlayers();
    void FillTable();

    RosterSession& session_;
    PlayerCommands& commands_;
    Announcer* announcer_;
    std::vector<Compared> players_;
};

}  // namespace tolvek
