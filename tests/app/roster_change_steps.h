#pragma once
// Roster changes made through the real window as the user makes them, for the tables of tests
// that follow a change through the session.

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/controls.h"
#include "app/form1.h"
#include "form_fixture.h"

namespace tolvek::testing {

// Dan, meet 77, stored by 計算.
inline void StoreByCalculate(TForm1& form, DialogWatcher&, const QTemporaryDir&) {
    form.Edit8->setText(QStringLiteral("Dan"));
    form.Edit4->setText(QStringLiteral("77"));
    form.Button1->click();
}

// Bob, removed by the selector's 選手を削除 and はい.
inline void DeleteBobFromTheSelector(TForm1& form, DialogWatcher& dialogs, const QTemporaryDir&) {
    form.ComboBox1->setEditText(QStringLiteral("Bob"));
    dialogs.Expect(QStringLiteral("はい"));
    form.findChild<QAction*>(QStringLiteral("DeletePlayerD1"))->trigger();
}

}  // namespace tolvek::testing
