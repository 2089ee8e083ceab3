// The program as its entry runs it (same process set-up, same window, same end-of-session
// handling), plus a script from the command line, for tests that need a whole process: two
// instances on the same files, signals, a file-size limit, odd executable names.
//
//   session_driver [answer:BUTTON | store:NAME:MEET]...
//
// answer:BUTTON  answers the next message box, whenever it opens, by the button whose text
//                contains BUTTON; every box is printed as "dialog: TEXT" (line breaks as \n);
//                answer:- leaves the box open and prints "waiting"
// store:NAME:MEET types NAME into the name box and MEET into the meet box, then calculates
//
// Once the window is shown and the script has run, "ready" is printed. Lines read from the
// standard input then act: "close" closes the window as the user does, "quit" ends the event
// loop as the platform does at the end of a session.

#include <unistd.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdio>
#include <deque>

#include "app/form1.h"
#include "app/session_end.h"
#include "app/start_up.h"

namespace {

void Say(const QString& line) {
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Answers message boxes in the order they open.
class Answerer : public QObject {
public:
    explicit Answerer(std::deque<QString> answers) : answers_(std::move(answers)) {
        connect(&timer_, &QTimer::timeout, this, &Answerer::Poll);
        timer_.start(10);
    }

private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == waiting_) {
            return;
        }
        Say("dialog: " + QString(box->text()).replace('\n', "\\n"));
        const QString wanted = answers_.empty() ? QString() : answers_.front();
        if (!answers_.empty()) {
            answers_.pop_front();
        }
        if (wanted == "-") {
            waiting_ = box;
            Say("waiting");
            return;
        }
        for (QAbstractButton* button : box->buttons()) {
            if (!wanted.isEmpty() && button->text().contains(wanted)) {
                button->click();
                return;
            }
        }
        Say("unanswered dialog");
        box->done(QMessageBox::Cancel);
    }
    QTimer timer_;
    std::deque<QString> answers_;
    QPointer<QMessageBox> waiting_;
};

void Store(tolvek::TForm1& form, const QString& name, const QString& meet) {
    for (const auto& [box, text] : {std::pair{form.Edit8, name}, std::pair{form.Edit4, meet}}) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    QTest::mouseClick(form.Button1, Qt::LeftButton);
}

}  // namespace

int main(int argc, char* argv[]) {
    tolvek::PrepareProcess();
    QApplication application(argc, argv);
    tolvek::SetUpApplication();

    std::deque<QString> answers;
    QList<QStringList> stores;
    for (const QString& step : QApplication::arguments().mid(1)) {
        if (step.startsWith("answer:")) {
            answers.push_back(step.mid(7));
        } else if (step.startsWith("store:")) {
            stores.push_back(step.mid(6).split(':'));
        }
    }
    Answerer answerer(answers);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    tolvek::TForm1* shown = nullptr;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64] = {};
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        const QByteArray command = QByteArray(line, n).trimmed();
        if (command == "close" && shown) {
            Say(shown->close() ? "closed" : "kept open");
        } else if (command == "quit") {
            QCoreApplication::quit();
        }
    });

    return tolvek::RunMainWindow([&](tolvek::TForm1& form) {
        shown = &form;
        for (const QStringList& store : stores) {
            Store(form, store.value(0), store.value(1));
        }
        Say("ready");
    });
}
