#pragma once
// Runs test steps on a modal dialog while it is open: the dialog's own event loop would
// otherwise hold the test until someone closes it.

#include <QApplication>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

namespace tolvek::testing {

// Calls `open`, which opens a modal `Dialog`, and runs `act` on the dialog once it is shown.
// `act` must close it; a dialog left open is a failure, and is closed.
template <typename Dialog>
void WhileModalDialogOpen(const std::function<void()>& open,
                          const std::function<void(Dialog&)>& act) {
    bool ran = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        if (ran || dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        ran = true;
        poll.stop();
        act(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog is still open";
            dialog->reject();
        }
    });
    poll.start();
    open();
    EXPECT_TRUE(ran) << "the dialog never opened";
}

}  // namespace tolvek::testing
