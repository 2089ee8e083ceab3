#pragma once
// The main window. Data flow:
//
//   typing, clicks ──> controls (Unicode) ──CP932──> calc:: Clean / Gains / FillTemplate ──┐
//                                                                                         │
//   tolvekf.txt ──> TemplateList ─────────────────────────────────────────────────────────┤
//                                                                                         v
//   tolvek.txt <──> RosterList (store::Roster) <── store a new player ◄── Memo1 ◄── report
//        │                │
//        └── names ──> ComboBox1 ── the user picks or types a name ──> recall into the boxes
//
//   tolvek.ini <──> store::TIniFile: the window's position and client size
//
// The core libraries return results or throw FileError; only this form shows anything.

#include <QMainWindow>
#include <optional>
#include <string>
#include <vector>

#include "app/player_commands.h"
#include "calc/report.h"
#include "common/data_files.h"
#include "common/string_list.h"
#include "store/roster.h"
#include "store/session_files.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;

namespace tolvek {

struct CsvImport;
struct ExecutablePath;
class Anchors;
class Announcer;
class ComparisonWindow;
class FileError;
class PlayerListWindow;
class RosterNames;
class RosterSession;
class TComboBox;
class TMemo;
class TRadioGroup;

class TForm1 : public QMainWindow, public PlayerCommands {
    Q_OBJECT
public:
    // `executablePath` decides where the data files are: beside it, named after it.
    explicit TForm1(const QString& executablePath, QWidget* parent = nullptr);
    // The same with the path's bytes as the system gave them. Without a path no data file is
    // read or written: the window says so and works with the built-in data.
    explicit TForm1(const ExecutablePath& executable, QWidget* parent = nullptr);
    ~TForm1() override;

    // Controls, under the names the rest of the program and its files use.
    QMenuBar* MainMenu1;
    QAction* QuitX1;
    QAction* RunR1;
    QAction* ClearC1;
    QAction* GoalG1 = nullptr;        // the planner (form1_commands.cpp)
    QAction* DataFolderD1 = nullptr;  // opens the data files' folder (form1_commands.cpp)
    QAction* ListL1 = nullptr;        // the player list (form1_commands.cpp)
    QAction* AboutA1 = nullptr;       // the ヘルプ menu's About box
    QAction* AboutQtQ1 = nullptr;     // and Qt's
    QPushButton* Button1;
    TMemo* Memo1;
    TRadioGroup* RadioGroup1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    TComboBox* ComboBox1;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    QLineEdit* Edit6;
    QLineEdit* Edit7;
    QLineEdit* Edit8;
    QLabel* Label0;
    QLineEdit* Edit0;
    QLabel* Label00;
    QLineEdit* Edit00;

    const DataFilePaths& Files() const { return files_.Paths(); }
    // The client area: the window below its menu bar.
    QWidget* Client() const { return centralWidget(); }
    void SetClientSize(int width, int height);

    // Writes every data file as the close does, and the window stays open: the session goes
    // on, and its close writes every file again. Nothing happens while a close is under way.
    void SaveNow();

    // Read-only views for whoever needs to look (the tests, the benchmarks).
    const Roster* RosterList() const;
    const TStringList& TemplateList() const { return files_.TemplateList(); }

    // Every change to the roster goes through the session; views listen to it.
    RosterSession& Session() const { return *session_; }

    // The player list, once it has been opened.
    PlayerListWindow* PlayerList() const { return list_; }
    // The comparison of players, once it has been opened (form1_commands.cpp).
    ComparisonWindow* Comparison() const { return comparison_; }
    void ComparePlayers(const std::vector<std::size_t>& lines) override;
    // Adds the last calculation's new abilities to the comparison, opening it if need be.
    void AddResultToComparison();

    // The roster commands, for the selector's menu and the player list alike
    // (roster_commands.cpp).
    void RecallLine(std::size_t line) override;
    bool DeletePlayers(std::vector<std::size_t> lines, QWidget* asker) override;
    void OverwriteLine(std::size_t line, const std::string& name) override;
    bool ImportPlayers(const CsvImport& read, QWidget* asker) override;

    std::optional<FileError> OwnFileRefusalFor(const std::string& path) const override;
    std::optional<WindowSettings> SettingsOf(const WindowSection& window) const override;
    void WriteSettingsOf(const WindowSection& window, const WindowPlacement& placement) override;

private slots:
    void FormCreate();
    void FormShow();
    void Button1Click();
    void RunR1Click();
    void QuitX1Click();
    void ClearC1Click();
    void ComboBox1Change();
    void Edit1Change();
    void Edit4Change();
    void Memo1KeyDown(int& key, Qt::KeyboardModifiers shift);
    void Memo1KeyPress(QChar& key);
    // The selector's context menu (roster_commands.cpp).
    void ShowSelectorMenu(const QPoint& position);
    void DeletePlayer();
    void OverwritePlayer();
    // The output box's context menu (form1_commands.cpp).
    void ShowMemoMenu(const QPoint& position);
    void EditTemplate();
    // The planner (form1_commands.cpp).
    void GoalG1Click();
    // Opens the data files' folder (form1_commands.cpp).
    void DataFolderD1Click();
    // Opens the player list (form1_commands.cpp).
    void ListL1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Building the window.
    void CreateControls();
    void CreateMenu();
    void DescribeForAccessibility();
    void SetTabOrder();
    void ConnectEvents();
    QLineEdit* NewEdit(const char* name, const QRect& bounds, const QString& text, int anchors);
    // A number box (see TNumberBox), kept at its place from the window's top left corner.
    QLineEdit* NewNumberBox(const char* name, const QRect& bounds, const QString& text);
    QLineEdit* PlaceEdit(QLineEdit* edit, const char* name, const QRect& bounds,
                         const QString& text, int anchors);
    QLabel* NewLabel(const char* name, const QRect& bounds, const QString& caption);

    // Start-up steps; each reports its own failure and the rest still run.
    void CheckDataFiles();
    void LoadRoster();
    // The roster as it was before journals were recovered; none when none was.
    std::optional<Roster> RecoverJournals();
    void ListRoster();
    void ApplyWindowSettings();
    void LoadTemplate();
    void ReportLoad(const LoadReport& report, const std::string& path);

    // The close: writes the data files and asks what to do when one could not be written.
    bool FormClose();
    // Writes every file still to write; each failure is shown once.
    void SavePendingFiles();
    WindowPlacement Placement() const;
    // What the user chose after a file could not be saved at close.
    enum class AfterFailedSave { Retry, CloseWithoutSaving, KeepOpen };
    AfterFailedSave AskAfterFailedSave();

    // The selector's context menu: commands for the stored player its text names.
    void CreateSelectorCommands();
    // The line a recall of the selector's text reads; none when no stored player has that name.
    std::optional<std::size_t> SelectedPlayer() const;
    QAction* DeletePlayerD1 = nullptr;
    QAction* OverwriteU1 = nullptr;
    // Undo and redo of roster changes, in the same menu.
    void CreateHistoryCommands();
    QAction* UndoRosterZ1 = nullptr;
    QAction* RedoRosterY1 = nullptr;

    // The output box's context menu: the template editor. Its OK writes the file at once, after
    // asking when that would lose what could not be read, or a version saved since it was read.
    void CreateTemplateCommand();
    ReportValues PreviewValues() const;
    bool SaveEditedTemplate(const TStringList& lines);
    bool AskOverwriteUnreadTemplate();
    bool AskOverwriteChangedTemplate();
    QAction* EditTemplateT1 = nullptr;
    // And 比較に追加, once a calculation has given new abilities.
    void CreateComparisonCommand();
    ComparisonWindow& OpenComparison();
    QAction* CompareK1 = nullptr;

    // The menu bar's item after the three commands: the planner, whose counts go into the count
    // boxes.
    void CreatePlannerCommand();
    // After it, the command that opens the data files' folder.
    void CreateDataFolderCommand();
    // Then the player list.
    void CreatePlayerListCommand();
    // Last, the ヘルプ menu: the About box and Qt's.
    void CreateHelpMenu();
    void AboutA1Click();
    // Puts a player line's fields into the boxes and says so (`name` as the window shows it).
    void FillFromLine(std::size_t line, const QString& name);

    void ArrangeControls();
    // Moves the window to the one stored edge, keeping the other where the system placed it.
    void ApplyPendingEdge();
    // The window's outer size (frame and menu bar included) may not go below the design's
    // client size, so the client itself can become smaller.
    void LimitOuterSize();
    void Calculate();
    void StorePlayer();
    // The selector follows every roster change the session makes, keeping its text, and its
    // player while that player stays.
    void FollowRosterInSelector();
    void NoteSelector();
    void KeepSelectorEntry();
    void KeepSelectorPlayer(const std::vector<std::size_t>& removed);
    void ReportJournalFailure(const QString& report);

    void ReportFailure(const FileError& error);
    void ReportUnreadRest(const std::string& path);
    // The largest client size the screen's available area holds.
    QSize AvailableClientSize() const;

    // The roster, from start-up until the window has closed. It changes only through the
    // session.
    const Roster& Players() const { return *RosterList(); }

    std::string executable_;       // the executable's path; empty when the system could not tell
    std::string whyNoExecutable_;  // why the system could not tell the executable's path
    // The roster, the template and their files: what start-up read, and what the close writes.
    SessionFiles files_;
    Anchors* anchors_ = nullptr;
    RosterSession* session_ = nullptr;  // every change to the roster
    RosterNames* names_ = nullptr;      // the selector's list
    PlayerListWindow* list_ = nullptr;  // the player list, once opened
    ComparisonWindow* comparison_ = nullptr;  // the comparison, once opened
    // What the last 計算 reported, and for which type.
    struct Calculated {
        ReportValues values;
        int typeIndex = 0;
    };
    std::optional<Calculated> calculated_;
    Announcer* announcer_ = nullptr;    // tells screen readers about each new report

    // What the selector showed before a roster change: its text, its entry and that entry's line.
    struct SelectorState {
        QString text;
        int index = -1;
        std::optional<std::size_t> line;
    };
    SelectorState selectorBefore_;
    bool closing_ = false;        // the close sequence runs (a nested close request waits for it)
    bool closed_ = false;

    // A stored left or top edge without the other, applied once the window has been placed.
    std::optional<int> pendingLeft_;
    std::optional<int> pendingTop_;
};

}  // namespace tolvek
