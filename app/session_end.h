#pragma once
// Ending the program from outside: the terminate, hang-up and interrupt signals (on Windows, a
// console's Ctrl+C, Ctrl+Break and close) and the desktop session's end save every file as a close
// does, without asking anything (failures go to the standard error stream). Only a kill that cannot
// be caught, or a crash, loses the session. A save of the desktop session that does not end it
// (a checkpoint) writes every file the same way and leaves the window open.

#include <QObject>
#include <functional>

namespace tolvek {

class TForm1;

// Sets up the process before the application object exists: a file-size limit makes a write
// fail (reported like any failed save) instead of killing the program, and the three signals
// are caught from here on, to be acted on once the window exists.
void PrepareProcess();

class SessionEnd : public QObject {
public:
    // Acts on the caught signals and on the session manager's requests from now on.
    SessionEnd();
    ~SessionEnd() override;

    // The window to close. A request that came before is carried out as soon as the event
    // loop runs.
    void Attach(TForm1* form);

    // Ends the program as the session's end does: every file saved, nothing asked.
    void Requested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The session manager's save: every file written, the window kept open.
    void CommitData();
    void ApplicationQuits();

    TForm1* form_ = nullptr;
    bool requested_ = false;
};

// Builds the main window, shows it and runs the event loop, with the files beside this
// executable and the session's end handled. `shown`, when given, runs once the window is
// shown (a test script).
int RunMainWindow(const std::function<void(TForm1&)>& shown = {});

}  // namespace tolvek
