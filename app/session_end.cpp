#include "app/session_end.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QSocketNotifier>

#include "app/error_report.h"
#include "app/executable_path.h"
#include "app/form1.h"

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace tolvek {
namespace {

#ifdef _WIN32
// The console's Ctrl+C, Ctrl+Break and close run their handler on a thread of their own. The
// handler hands the request to the event loop; for the close, after which the system ends the
// process as soon as the handler returns, it also waits (within the system's few seconds) until
// the files are written.
std::atomic<SessionEnd*> consoleTarget{nullptr};
HANDLE filesWritten = nullptr;

BOOL WINAPI OnConsoleControl(DWORD event) {
    SessionEnd* target = consoleTarget.load();
    if (target == nullptr) {
        return FALSE;  // no window yet: the system's own handling ends the process
    }
    QMetaObject::invokeMethod(target, &SessionEnd::Requested, Qt::QueuedConnection);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        WaitForSingleObject(filesWritten, 4500);
    }
    return TRUE;
}
#else
// A signal handler may do almost nothing; it writes one byte into this pipe, and the event
// loop reads it and ends the program there.
int quitPipe[2] = {-1, -1};

extern "C" void OnQuitSignal(int signal) {
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    (void)!::write(quitPipe[1], &byte, 1);
    errno = saved;
}
#endif

}  // namespace

void PrepareProcess() {
#ifdef _WIN32
    if (filesWritten == nullptr) {
        filesWritten = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    }
#else
    std::signal(SIGXFSZ, SIG_IGN);
    if (quitPipe[0] >= 0 || ::pipe(quitPipe) != 0) {
        return;
    }
    for (const int fd : quitPipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a save under way goes on undisturbed
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        ::sigaction(signal, &action, nullptr);
    }
#endif
}

SessionEnd::SessionEnd() {
#ifdef _WIN32
    consoleTarget.store(this);
#else
    if (quitPipe[0] >= 0) {
        auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            char bytes[64];
            while (::read(quitPipe[0], bytes, sizeof bytes) > 0) {
            }
            Requested();
        });
    }
#endif
#if QT_CONFIG(sessionmanager)
    // The session manager asks for the data to be committed at every save of the session: a
    // checkpoint ("save session") as well as the session's end, which Qt does not tell apart.
    // The files are written and the window stays open; the end of the session follows as the
    // platform's request to quit (below), or as a kill, after which the files are safe.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &SessionEnd::CommitData);
#endif
    // The platform quits the application while the window is open (the session manager's
    // request to end, on X11): the window would be asked to close as by the user, with
    // questions nobody can answer any more.
    qApp->installEventFilter(this);
    // The event loop ends while the window is open by any other way.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &SessionEnd::ApplicationQuits);
}

bool SessionEnd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::Quit) {
        ApplicationQuits();
    }
    return QObject::eventFilter(watched, event);
}

SessionEnd::~SessionEnd() {
#ifdef _WIN32
    consoleTarget.store(nullptr);
    if (filesWritten != nullptr) {
        SetEvent(filesWritten);  // a console close waiting on the files goes on
    }
#endif
}

void SessionEnd::Attach(TForm1* form) {
    form_ = form;
    if (requested_) {
        QMetaObject::invokeMethod(this, &SessionEnd::Requested, Qt::QueuedConnection);
    }
}

void SessionEnd::Requested() {
    requested_ = true;
    EndUnattended();
    // A report or a question that is open is closed: nobody is there to answer it. The close
    // under way (if any) then goes on without asking.
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        dialog->done(QDialog::Rejected);
    }
    if (form_ && form_->isVisible()) {
        form_->close();
    }
}

void SessionEnd::CommitData() {
    if (form_ == nullptr || requested_) {
        return;  // the program is being ended, and the close writes the files
    }
    // The session manager waits for the answer: failures go to the standard error stream.
    const UnattendedScope unattended;
    form_->SaveNow();
}

void SessionEnd::ApplicationQuits() {
    if (form_ && form_->isVisible()) {
        Requested();
    }
}

int RunMainWindow(const std::function<void(TForm1&)>& shown) {
    SessionEnd sessionEnd;
    TForm1 form(ThisExecutable());
    sessionEnd.Attach(&form);
    form.show();
    if (shown) {
        shown(form);
    }
    return QApplication::exec();
}

}  // namespace tolvek
