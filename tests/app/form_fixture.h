#pragma once
// Window tests build the real TForm1 on Qt's offscreen platform, with its data files in a
// temporary folder, and type and click with Qt Test. A message box that a test did not expect
// fails the test and is closed, so no test can hang on a modal dialog.

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/form1.h"
#include "common/file_io.h"

class QLineEdit;
class QMenu;
class QWidget;

// Readable failure messages for Qt strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tolvek::testing {

// What a failed file operation reports: the sentence with its full stop, then the path and the
// system's reason for `error` on a second line.
QString FileReport(const QString& sentence, const std::string& path, int error);

// Unicode test text as the CP932 bytes the data files hold.
std::string Sjis(const QString& text);
QString Unicode(const std::string& cp932);

// The context menu that has just been asked for, once it shows; none (and a failed expectation)
// when no menu opens.
QMenu* ShownPopupMenu();

struct SeenDialog {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QStringList buttons;
    QFont font;
    QString defaultButton;  // what Enter chooses
    QString escapeButton;   // what Escape chooses
};

// Answers modal message boxes while a test runs. Each expected box is answered by clicking
// the button whose text contains `button`; any other box is recorded, closed and fails the
// test.
class DialogWatcher : public QObject {
public:
    DialogWatcher();
    ~DialogWatcher() override;
    void Expect(const QString& button);
    const std::vector<SeenDialog>& Seen() const { return seen_; }
    int PendingExpectations() const { return static_cast<int>(expected_.size()); }

private:
    void Poll();
    QTimer timer_;
    std::deque<QString> expected_;
    std::vector<SeenDialog> seen_;
};

class FormTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString ExecutablePath() const;
    std::string RosterPath() const;
    std::string SettingsPath() const;
    std::string TemplatePath() const;

    void WriteFile(const std::string& path, const std::string& bytes) const;
    std::string ReadFile(const std::string& path) const;
    bool Exists(const std::string& path) const;
    // Every recovery journal beside the roster, joined.
    std::string JournalBytes() const;
    // A fixture file from tests/data/app.
    std::string Fixture(const std::string& name) const;

    // Makes every `operation` on `path` fail from now on, as a broken disk would.
    void FailOn(FileOperation operation, const std::string& path);
    void HealFiles();

    // Builds the window (which runs the start-up sequence) and shows it.
    TForm1& Open();
    // Closes the window through its normal close path; true when it closed.
    bool Close();
    // Closes and opens again, as a second run of the program would.
    TForm1& Reopen();
    // Asks the window to close while a save fails: the failure report comes first and is
    // answered with OK, then the question after it, answered with `answer` (再試行, 保存せずに終了
    // or キャンセル). Expects `closes` of the close request, exactly those two boxes, and `report`
    // as the report's text; the window is kept either way. Fatal failures stop only this
    // helper: call it through ASSERT_NO_FATAL_FAILURE.
    void CloseAfterAFailedSave(const QString& answer, bool closes, const QString& report);

    // Replaces a box's text by typing, as the user would.
    void Type(QLineEdit* box, const QString& text);
    void TypeInto(QWidget* widget, const QString& text);
    void ClickCalculate();
    void ChooseMenu(QAction* action);
    QString MemoText() const;

    QTemporaryDir dir_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<DialogWatcher> dialogs_;
};

}  // namespace tolvek::testing
