// The player list's CSV commands on the real window: the save dialog's choice of encoding, the
// shown rows in the shown order, and a file read that reports its bad rows and asks about
// stored names before anything changes.

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest/QTest>
#include <string>

#include "app/controls.h"
#include "app/player_list_window.h"
#include "common/cp932.h"
#include "form_fixture.h"
#include "modal_dialog.h"

namespace tolvek::testing {
namespace {

const std::string kRoster = "Ann=1 40 30 50 20\r\nBob=3 9 70 100 1\r\nAnna=2 100 10 10 10\r\n";
const std::string kHeader = "名前,タイプ,ミ,パ,走,守\r\n";

class PlayerCsvTest : public FormTest {
protected:
    PlayerListWindow& OpenList() {
        WriteFile(RosterPath(), kRoster);
        Open();
        ChooseMenu(form_->ListL1);
        return *form_->PlayerList();
    }

    std::string CsvPath(const char* name) const {
        return dir_.filePath(QString::fromUtf8(name)).toStdString();
    }

    // Chooses the file (and the encoding) in the dialog that `button` opens.
    void ChooseFile(QPushButton* button, const std::string& path, const QString& filter = {}) {
        WhileModalDialogOpen<QFileDialog>(
            [button] { button->click(); },
            [&](QFileDialog& dialog) {
                if (!filter.isEmpty()) {
                    dialog.selectNameFilter(filter);
                }
                // Typed into the file name box, as a user does: selectFile() leaves the box as
                // it is while the box has the focus, which it has from the second opening on.
                auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                name->setText(QString::fromStdString(path));
                static_cast<QDialog&>(dialog).accept();  // as the Save button does
            });
    }
};

TEST_F(PlayerCsvTest, ExportWritesTheShownRowsInTheShownOrderInTheChosenEncoding) {
    PlayerListWindow& list = OpenList();
    list.Filter->setText(QStringLiteral("Ann"));
    list.Table->sortByColumn(2, Qt::DescendingOrder);
    const std::string path = CsvPath("out.csv");
    ChooseFile(list.ExportButton, path, QStringLiteral("CSV Shift-JIS (*.csv)"));
    EXPECT_EQ(ReadFile(path), Utf8ToCp932(kHeader + "Anna,スラッガー,100,10,10,10\r\n"
                                                    "Ann,アベレージヒッター,40,30,50,20\r\n"));
}

TEST_F(PlayerCsvTest, ExportDefaultsToUtf8WithAByteOrderMark) {
    PlayerListWindow& list = OpenList();
    const std::string path = CsvPath("utf8.csv");
    ChooseFile(list.ExportButton, path);
    EXPECT_EQ(ReadFile(path),
              "\xEF\xBB\xBF" + kHeader + "Ann,アベレージヒッター,40,30,50,20\r\n" +
                  "Bob,スピードスター,9,70,100,1\r\nAnna,スラッガー,100,10,10,10\r\n");
}

TEST_F(PlayerCsvTest, BadRowsAreListedByLineAndNothingChangesUnlessChosen) {
    PlayerListWindow& list = OpenList();
    const std::string path = CsvPath("in.csv");
    WriteFile(path, kHeader + "Cid,4,1,2,3,4\r\nDan,9,1,1,1,1\r\nEve,1,x,1,1,1\r\n");
    dialogs_->Expect(QStringLiteral("何も読み込まない"));
    ChooseFile(list.ImportButton, path);
    ASSERT_EQ(dialogs_->Seen().size(), 1u);
    EXPECT_EQ(dialogs_->Seen()[0].text,
              QStringLiteral("読み込めない行が 2 行あります。\n"
                             "3 行目: タイプは 1 から 5 の数字かタイプの名前にしてください\n"
                             "4 行目: ミ が整数として読めません"));
    EXPECT_EQ(dialogs_->Seen()[0].defaultButton, QStringLiteral("何も読み込まない(&N)"));
    EXPECT_EQ(form_->RosterList()->Count(), 3u);

    dialogs_->Expect(QStringLiteral("正しい 1 行だけ"));
    dialogs_->Expect(QStringLiteral("OK"));
    ChooseFile(list.ImportButton, path);
    EXPECT_EQ(form_->RosterList()->Line(3), "Cid=4 1 2 3 4");
    EXPECT_EQ(list.Model->rowCount(), 4);
    EXPECT_EQ(form_->ComboBox1->count(), 4);
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()), kRoster + "Cid=4 1 2 3 4\r\n");
}

TEST_F(PlayerCsvTest, StoredNamesAreAskedAboutOnceAndSkippedOrOverwritten) {
    PlayerListWindow& list = OpenList();
    const std::string path = CsvPath("again.csv");
    WriteFile(path,
              Utf8ToCp932(kHeader + "Ann,投手,1,1,1,1\r\nBob,5,2,2,2,2\r\nZed,1,3,3,3,3\r\n"));
    dialogs_->Expect(QStringLiteral("飛ばす"));
    dialogs_->Expect(QStringLiteral("OK"));
    ChooseFile(list.ImportButton, path);
    ASSERT_EQ(dialogs_->Seen().size(), 2u);
    EXPECT_EQ(dialogs_->Seen()[0].text,
              QStringLiteral("「Ann」ほか 1 人の選手は名簿にすでにあります。"));
    EXPECT_EQ(form_->RosterList()->Lines().Lines(),
              (std::vector<std::string>{"Ann=1 40 30 50 20", "Bob=3 9 70 100 1",
                                        "Anna=2 100 10 10 10", "Zed=1 3 3 3 3"}));

    dialogs_->Expect(QStringLiteral("上書きする"));
    dialogs_->Expect(QStringLiteral("OK"));
    ChooseFile(list.ImportButton, path);
    EXPECT_EQ(form_->RosterList()->Lines().Lines(),
              (std::vector<std::string>{"Ann=5 1 1 1 1", "Bob=5 2 2 2 2", "Anna=2 100 10 10 10",
                                        "Zed=1 3 3 3 3"}));
    // The changes went the way every change goes: through the journal.
    EXPECT_EQ(form_->RosterList()->Changes().size(), 4u);  // Zed, stored by the first, too
}

TEST_F(PlayerCsvTest, ImportedPlayersTakeTheirPlacesInTheSortedFilteredList) {
    PlayerListWindow& list = OpenList();
    list.Table->sortByColumn(2, Qt::DescendingOrder);  // ミ
    list.Filter->setText(QStringLiteral("n"));
    const std::string path = CsvPath("more.csv");
    WriteFile(path, kHeader + "Ben,1,50,1,1,1\r\nCid,1,99,1,1,1\r\nNan,2,1,1,1,1\r\n");
    dialogs_->Expect(QStringLiteral("OK"));
    ChooseFile(list.ImportButton, path);
    QStringList names;
    for (int row = 0; row < list.Model->rowCount(); ++row) {
        names << list.Model->index(row, 0).data().toString();
    }
    EXPECT_EQ(names, (QStringList{"Anna", "Ben", "Ann", "Nan"}));
    list.Filter->clear();
    EXPECT_EQ(list.Model->rowCount(), 6);
    EXPECT_EQ(list.Model->index(1, 0).data().toString(), QStringLiteral("Cid"));
}

TEST_F(PlayerCsvTest, AFileWithoutTheHeaderChangesNothing) {
    PlayerListWindow& list = OpenList();
    const std::string path = CsvPath("plain.csv");
    WriteFile(path, "Cid,4,1,2,3,4\r\n");
    dialogs_->Expect(QStringLiteral("OK"));
    ChooseFile(list.ImportButton, path);
    ASSERT_EQ(dialogs_->Seen().size(), 1u);
    EXPECT_TRUE(dialogs_->Seen()[0].text.contains(QStringLiteral("見出し")));
    EXPECT_EQ(form_->RosterList()->Count(), 3u);
}

}  // namespace
}  // namespace tolvek::testing
