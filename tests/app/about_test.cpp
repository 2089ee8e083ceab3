// The ヘルプ menu's About box: the version, where the data files are, and the licences, as plain
// text whatever the paths hold.

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "app/about_dialog.h"
#include "common/data_files.h"
#include "form_fixture.h"
#include "modal_dialog.h"

namespace tolvek::testing {
namespace {

class AboutTest : public FormTest {
protected:
    // Opens the ヘルプ menu with the mouse and chooses `item` in it.
    void ChooseHelpItem(QAction* item) {
        QAction* help = form_->MainMenu1->actions().last();
        ChooseMenu(help);
        QMenu* menu = ShownPopupMenu();
        ASSERT_EQ(menu, help->menu());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }
};

TEST_F(AboutTest, ShowsTheVersionTheDataFolderAndItsFilesAndTheLicences) {
    Open();
    const QString title = form_->windowTitle();
    dialogs_->Expect(QStringLiteral("OK"));
    ChooseHelpItem(form_->AboutA1);
    ASSERT_EQ(dialogs_->Seen().size(), 1u);
    const SeenDialog& box = dialogs_->Seen()[0];
    EXPECT_EQ(box.title, QStringLiteral("バージョン情報"));
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Tolvek 1.3.0\n"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(dir_.path()) + QLatin1Char('\n')))
        << box.text.toStdString();
    for (const char* part : {"tolvek.txt", "tolvekf.txt", "tolvek.ini", "LicenseRef-proprietary",
                             "LGPL-3.0", qVersion()}) {
        EXPECT_TRUE(box.text.contains(QString::fromUtf8(part)))
            << part << " in " << box.text.toStdString();
    }
    EXPECT_EQ(form_->windowTitle(), title) << "the title bar keeps its text";
}

TEST_F(AboutTest, AboutQtShowsQtsOwnBox) {
    Open();
    dialogs_->Expect(QStringLiteral("OK"));
    ChooseHelpItem(form_->AboutQtQ1);
    ASSERT_EQ(dialogs_->Seen().size(), 1u);
    EXPECT_TRUE(dialogs_->Seen()[0].text.contains(QString::fromLatin1(qVersion())));
}

TEST(AboutTextTest, SaysNothingIsSavedWhenTheProgramDoesNotKnowItsFiles) {
    const QString text = AboutText(nullptr);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Tolvek 1.3.0\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("データは保存されません"))) << text.toStdString();
}

// The box's text is never read as markup: a folder named like HTML shows as it is named. (No
// FormTest: its watcher would answer the box before this test could look at it.)
TEST(AboutBoxTest, ShowsAFolderNamedLikeMarkupAsItIsNamed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("<b>選手</b>&amp;"));
    ASSERT_TRUE(QDir().mkpath(folder));
    TForm1 form(folder + QStringLiteral("/tolvek"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    WhileModalDialogOpen<QMessageBox>(
        [&] { form.AboutA1->trigger(); },
        [&](QMessageBox& box) {
            const QLabel* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_TRUE(
                label->text().contains(QDir::toNativeSeparators(folder) + QLatin1Char('\n')))
                << label->text().toStdString();
            box.accept();
        });
    form.hide();
}

}  // namespace
}  // namespace tolvek::testing
