/*
 * Drives a real TForm1 through key presses, mouse clicks and input-method events, on data files in
 * a folder held by the fixture. A message box blocks the call that opened it, so a timer in the
 * dialog watcher records each box it finds and presses the button queued for it; answers must be
 * queued before the action that opens the box. File errors are simulated through one shared hook,
 * which is cleared after each test. A usual test writes files, opens the form, acts, closes it and
 * compares the bytes on disk.
 */
#include "form_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <cstring>
#include <filesystem>

#include "app/controls.h"
#include "app/cp932.h"
#include "app/start_up.h"
#include "common/file_io.h"
#include "support/files.h"

namespace tolvek::testing {

// Gives the sentence with a full stop, then on a second line the path, a colon and the system's
// text for the errno value.
QString FileReport(const QString& sentence, const std::string& path, int error) {
    return sentence + ".\n" + QString::fromStdString(path) + ": " +
           QString::fromUtf8(std::strerror(error));
}

std::string Sjis(const QString& text) {
    return ToCp932(text);
}
QString Unicode(const std::string& cp932) {
    return FromCp932(cp932);
}

// Waits up to 10 seconds. On a timeout the test is marked as failed but goes on, so callers must
// be ready for null.
QMenu* ShownPopupMenu() {
    QMenu* menu = nullptr;
    const bool open = QTest::qWaitFor(
        [&menu] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr && menu->isVisible();
        },
        10000);
    EXPECT_TRUE(open) << "no context menu opened";
    return open ? menu : nullptr;
}

DialogWatcher::DialogWatcher() {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &DialogWatcher::Poll);
    timer_.start();
}

DialogWatcher::~DialogWatcher() {
    timer_.stop();
}

void DialogWatcher::Expect(const QString& button) {
    expected_.push_back(button);
}

void DialogWatcher::Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) {
        return;
    }
    SeenDialog seen{box->windowTitle(), box->text(), box->icon(), {}, box->font(), {}, {}};
    for (QAbstractButton* button : box->buttons()) {
        seen.buttons << button->text();
    }
    if (box->defaultButton()) {
        seen.defaultButton = box->defaultButton()->text();
    }
    if (box->escapeButton()) {
        seen.escapeButton = box->escapeButton()->text();
    }
    // Recorded before any answer is given, so even an unexpected box counts in Seen().
    seen_.push_back(seen);
    if (expected_.empty()) {
        ADD_FAILURE() << "unexpected message box: " << seen.text.toStdString();
        box->reject();
        box->done(QMessageBox::Cancel);
        return;
    }
    const QString wanted = expected_.front();
    // Removed before the search, so a box without that button still uses up its answer and later
    // boxes keep theirs.
    expected_.pop_front();
    for (QAbstractButton* button : box->buttons()) {
        if (button->text().contains(wanted)) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "message box has no button " << wanted.toStdString();
    box->done(QMessageBox::Cancel);
}

void FormTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    dialogs_ = std::make_unique<DialogWatcher>();
}

void FormTest::TearDown() {
    // Comes first because a hook may refer to local variables of the test body, which are gone by
    // now, and destroying the form must not reach it.
    SetFileFaultHook(nullptr);
    if (form_) {
        // Whatever the test left open is discarded without saving questions.
        form_->hide();
        form_.reset();
    }
    EXPECT_EQ(dialogs_->PendingExpectations(), 0) << "an expected message box never opened";
    dialogs_.reset();
}

QString FormTest::ExecutablePath() const {
    return dir_.filePath(QStringLiteral("tolvek"));
}
std::string FormTest::RosterPath() const {
    return dir_.filePath("tolvek.txt").toStdString();
}
std::string FormTest::SettingsPath() const {
    return dir_.filePath("tolvek.ini").toStdString();
}
std::string FormTest::TemplatePath() const {
    return dir_.filePath("tolvekf.txt").toStdString();
}

// A failed ASSERT leaves only this function; the calling test runs on, marked as failed.
void FormTest::WriteFile(const std::string& path, const std::string& bytes) const {
    ASSERT_TRUE(test_support::WriteBytes(path, bytes)) << path;
}

std::string FormTest::ReadFile(const std::string& path) const {
    return test_support::Bytes(path);
}

std::string FormTest::Fixture(const std::string& name) const {
    return ReadFile(std::string(TOLVEK_TEST_DATA) + "/app/" + name);
}

// Replaces the hook set before, so one fault is active at a time. It strikes at every matching
// call until HealFiles or TearDown.
void FormTest::FailOn(FileOperation operation, const std::string& path) {
    SetFileFaultHook([operation, path](FileOperation op, const std::string& p) {
        return op == operation && p == path;
    });
}

void FormTest::HealFiles() {
    SetFileFaultHook(nullptr);
}

bool FormTest::Exists(const std::string& path) const {
    return std::filesystem::exists(path);
}

std::string FormTest::JournalBytes() const {
    std::string bytes;
    for (const QString& name : QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden)) {
        if (name.contains(QStringLiteral("journal"))) {
            bytes += ReadFile(dir_.filePath(name).toStdString());
        }
    }
    return bytes;
}

// The new form is built before the one still held is destroyed, so close the old one first if its
// files matter. The reference ends with the next Close that succeeds or the next Open.
TForm1& FormTest::Open() {
    form_ = std::make_unique<TForm1>(ExecutablePath());
    form_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    return *form_;
}

// If the form refuses to close it is kept for further steps; after a successful close form_ is
// null.
bool FormTest::Close() {
    const bool closed = form_->close();
    if (closed) {
        form_.reset();
    }
    return closed;
}

// Seen() counts from the start of the test, so no box may have opened earlier. The form is closed
// directly and not through Close(), which leaves form_ there to inspect.
void FormTest::CloseAfterAFailedSave(const QString& answer, bool closes, const QString& report) {
    dialogs_->Expect("OK");
    dialogs_->Expect(answer);
    EXPECT_EQ(form_->close(), closes);
    ASSERT_EQ(dialogs_->Seen().size(), 2u);
    EXPECT_EQ(dialogs_->Seen()[0].text, report);
}

TForm1& FormTest::Reopen() {
    EXPECT_TRUE(Close());
    return Open();
}

void FormTest::Type(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    // Typing an empty text would send no key at all, so the selected content is deleted instead.
    if (text.isEmpty()) {
        QTest::keyClick(box, Qt::Key_Delete);
    } else {
        TypeInto(box, text);
    }
}

// Only text made up wholly of characters 0x20 to 0x7E is sent as keys; a single other character
// sends the whole text as one commit.
void FormTest::TypeInto(QWidget* widget, const QString& text) {
    bool ascii = true;
    for (const QChar c : text) {
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    }
    if (ascii) {
        QTest::keyClicks(widget, text);
        return;
    }
    // Japanese arrives through an input method, which commits the composed text at once.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(widget, &commit);
}

void FormTest::ClickCalculate() {
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
}

void FormTest::ChooseMenu(QAction* action) {
    QMenuBar* bar = form_->MainMenu1;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(action).center());
}

QString FormTest::MemoText() const {
    return Unicode(form_->Memo1->Text());
}

}  // namespace tolvek::testing

// The platform is chosen when QApplication is constructed, so the variable has to be set before
// that. A value already in the environment is kept.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    tolvek::SetUpApplication();  // as the program's entry does
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
