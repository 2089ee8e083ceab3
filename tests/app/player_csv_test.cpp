// The player list's CSV commands on the real window: the save dialog's choice of encoding, the
// shown rows in the shown order, and a file read that reports its bad rows and asks about
// stored names before anything changes.

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest/QTest>
#include <filesystem>
#include <string>

#include "app/controls.h"
#include "app/player_list_window.h"
#include "common/cp932.h"
#include "common/file_error.h"
#include "form_fixture.h"
#include "modal_dialog.h"
#include "store/own_files.h"
#include "support/cases.h"

namespace tolvek::testing {
namespace {

// Drives CSV export and import of the player list through the real window, starting from a
// three-player roster file. Imports and the first two exports go through the file dialog by way of
// ChooseFile, while the refusal tests call WriteCsv directly. Answers to message boxes are queued
// with dialogs_->Expect before the action that opens them, in the order the boxes appear, and
// dialogs_->Seen then gives their text. Results are checked in the roster's lines, the table
// model, the selector and the bytes on disk; the roster file is read after Close, since the close
// writes it.
const std::string kRoster = "Ann=1 40 30 50 20\r\nBob=3 9 70 100 1\r\nAnna=2 100 10 10 10\r\n";
const std::string kHeader = "名前,タイプ,ミ,パ,走,守\r\n";

class PlayerCsvTest : public FormTest {
protected:
    // The roster must be on disk before Open, because the form loads it there; the returned window
    // belongs to the form.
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
        // The click does not return while the dialog is modal, so the second callback works on the
        // dialog from within that wait.
        WhileModalDialogOpen<QFileDialog>(
            [button] { button->click(); },
            [&](QFileDialog& dialog) {
                if (!filter.isEmpty()) {
                    dialog.selectNameFilter(filter);
                }
                // Typed into the file name box, as a user does: selectFile() leaves the box as
                // it is while the box has the focus, which it has from the second opening on.
                auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                // A failed ASSERT here leaves only this callback, not the calling test. The name
                // looked up belongs to Qt's own dialog, so a native system dialog would not have
                // it.
                ASSERT_NE(name, nullptr);
                name->setText(QString::fromStdString(path));
                // QFileDialog::accept is protected, but it overrides a public virtual of QDialog;
                // calling through the base still runs the file dialog's own handling.
                static_cast<QDialog&>(dialog).accept();  // as the Save button does
            });
    }
};

TEST_F(PlayerCsvTest, ExportWritesTheShownRowsInTheShownOrderInTheChosenEncoding) {
    PlayerListWindow& list = OpenList();
    // The filter keeps Ann and Anna and drops Bob. Sorting ミ downwards puts Anna (100) before Ann
    // (40), the reverse of the file order, so an export that took the roster's own order would
    // fail.
    list.Filter->setText(QStringLiteral("Ann"));
    list.Table->sortByColumn(2, Qt::DescendingOrder);
    const std::string path = CsvPath("out.csv");
    ChooseFile(list.ExportButton, path, QStringLiteral("CSV Shift-JIS (*.csv)"));
    // The type goes out as its name, not its number: roster type 2 becomes スラッガー and type 1
    // アベレージヒッター. The header is converted to the chosen encoding along with the rows.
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

    // Two boxes follow this time: the choice to read just the one good row, then a message closed
    // with OK.
    dialogs_->Expect(QStringLiteral("正しい 1 行だけ"));
    dialogs_->Expect(QStringLiteral("OK"));
    ChooseFile(list.ImportButton, path);
    // Lines count from 0, so the new player stands after the three stored ones. The table and the
    // selector must each have gained the row as well.
    EXPECT_EQ(form_->RosterList()->Line(3), "Cid=4 1 2 3 4");
    EXPECT_EQ(list.Model->rowCount(), 4);
    EXPECT_EQ(form_->ComboBox1->count(), 4);
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()), kRoster + "Cid=4 1 2 3 4\r\n");
}

TEST_F(PlayerCsvTest, StoredNamesAreAskedAboutOnceAndSkippedOrOverwritten) {
    PlayerListWindow& list = OpenList();
    const std::string path = CsvPath("again.csv");
    // Ann's type is given by name and Bob's by number; both are read as type 5. The file is
    // Shift-JIS and nothing tells the import so, which means it must find the encoding itself.
    WriteFile(path,
              Utf8ToCp932(kHeader + "Ann,投手,1,1,1,1\r\nBob,5,2,2,2,2\r\nZed,1,3,3,3,3\r\n"));
    dialogs_->Expect(QStringLiteral("飛ばす"));
    dialogs_->Expect(QStringLiteral("OK"));
    ChooseFile(list.ImportButton, path);
    ASSERT_EQ(dialogs_->Seen().size(), 2u);
    // The question names the first stored player and counts the others: Ann, plus 1 for Bob. Zed
    // is new and is not counted.
    EXPECT_EQ(dialogs_->Seen()[0].text,
              QStringLiteral("「Ann」ほか 1 人の選手は名簿にすでにあります。"));
    EXPECT_EQ(form_->RosterList()->Lines().Lines(),
              (std::vector<std::string>{"Ann=1 40 30 50 20", "Bob=3 9 70 100 1",
                                        "Anna=2 100 10 10 10", "Zed=1 3 3 3 3"}));

    // Zed was added by the first read, so now all three names are stored and nothing is new.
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
    // Ben (50) falls between Anna (100) and Ann (40), and Nan (1) goes last. Cid has no "n" in its
    // name, so it is stored but not shown until the filter is cleared; its 99 then puts it in row
    // 1.
    EXPECT_EQ(names, (QStringList{"Anna", "Ben", "Ann", "Nan"}));
    list.Filter->clear();
    EXPECT_EQ(list.Model->rowCount(), 6);
    EXPECT_EQ(list.Model->index(1, 0).data().toString(), QStringLiteral("Cid"));
}

// One refused target. The first string of each case goes to the NamedCase base and the rest fill
// these members in order, so reordering them changes what the cases mean.
struct OwnFileCase : test_support::NamedCase<OwnFileCase> {
    const char* target;  // in the program's folder
    // Text the message box must contain.
    const char* reason;
    const char* link = nullptr;    // made first, in the folder: a link named so ...
    const char* linkTo = nullptr;  // ... to this
    // Makes the link a hard one; it has no effect unless link is set.
    bool hard = false;
};

class OwnFileExportTest : public PlayerCsvTest,
                          public ::testing::WithParamInterface<OwnFileCase> {};

// An export never replaces the program's own files, however the path names them: the box says
// which file it is, and the file stays as it was (or absent).
TEST_P(OwnFileExportTest, IsRefusedAndTheFileKept) {
    const OwnFileCase& c = GetParam();
    PlayerListWindow& list = OpenList();
    const QDir dir(dir_.path());
    // Links are made after OpenList because a hard link needs the roster to exist already. Both
    // calls take the existing path first and the new link second, and throw if they fail.
    if (c.link != nullptr) {
        const std::string from = dir.filePath(QString::fromUtf8(c.link)).toStdString();
        const std::string to = dir.filePath(QString::fromUtf8(c.linkTo)).toStdString();
        if (c.hard) {
            std::filesystem::create_hard_link(to, from);
        } else {
            std::filesystem::create_symlink(to, from);
        }
    }
    const QString target = dir.filePath(QString::fromUtf8(c.target));
    // Taken before the export, since some targets, such as the settings file, may not exist yet; a
    // refusal must not create them either.
    const bool existed = QFileInfo::exists(target);
    dialogs_->Expect(QStringLiteral("OK"));
    EXPECT_FALSE(list.WriteCsv(target, CsvEncoding::Utf8WithBom));
    ASSERT_EQ(dialogs_->Seen().size(), 1u);
    EXPECT_TRUE(dialogs_->Seen()[0].text.contains(QString::fromUtf8(c.reason)))
        << dialogs_->Seen()[0].text.toStdString();
    EXPECT_EQ(QFileInfo::exists(target), existed);
    EXPECT_EQ(ReadFile(RosterPath()), kRoster);
    // The roster is compared again after the close, because the close is when the program itself
    // writes the file.
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadFile(RosterPath()), kRoster) << "every player is kept";
}

// The reasons fall into three groups: a data file itself however it is reached, the executable,
// and names built around a data file's name, such as a dot before it and .lock after it.
INSTANTIATE_TEST_SUITE_P(
    Targets, OwnFileExportTest,
    ::testing::Values(
        OwnFileCase{"Roster", "tolvek.txt", kIsADataFile},
        OwnFileCase{"RosterSpelledAnotherWay", "./tolvek.txt", kIsADataFile},
        // Not written yet: the same file by its place, not by what exists.
        OwnFileCase{"SettingsSpelledAnotherWay", "./tolvek.ini", kIsADataFile},
        OwnFileCase{"LinkToTheRoster", "link.csv", kIsADataFile, "link.csv", "tolvek.txt"},
        OwnFileCase{"HardLinkToTheRoster", "hard.csv", kIsADataFile, "hard.csv", "tolvek.txt",
                    true},
        OwnFileCase{"RosterInAFolderReachedByALink", "here/tolvek.txt", kIsADataFile, "here", "."},
        OwnFileCase{"Settings", "tolvek.ini", kIsADataFile},
        OwnFileCase{"Template", "tolvekf.txt", kIsADataFile},
        OwnFileCase{"Executable", "tolvek", kIsTheProgramItself},
        OwnFileCase{"Lock", ".tolvek.txt.lock", kIsBesideADataFile},
        OwnFileCase{"Journal", ".tolvek.txt.journal-1", kIsBesideADataFile},
        OwnFileCase{"Temporary", ".tolvek.ini.0123456789abcdef.tmp", kIsBesideADataFile},
        OwnFileCase{"DamagedJournal", "tolvek.txt.damaged-journal-1", kIsBesideADataFile}),
    test_support::RowName());

// The counterpart of the refusals: matching must take the whole name, not a beginning.
// "tolvek.txt.csv" starts with the roster's full name and ".tolvek.csv" with a dot like the lock
// file, yet both are written. No answer is queued, as no box should appear.
TEST_F(PlayerCsvTest, ANameOnlyBeginningLikeADataFileIsWritten) {
    PlayerListWindow& list = OpenList();
    for (const char* name : {"tolvek.txt.csv", "tolvek.csv", ".tolvek.csv"}) {
        const QString target = QDir(dir_.path()).filePath(QString::fromUtf8(name));
        EXPECT_TRUE(list.WriteCsv(target, CsvEncoding::ShiftJis)) << name;
        EXPECT_TRUE(QFileInfo::exists(target)) << name;
    }
}

// A UTF-16 file is named as such, not as a file without the header.
TEST_F(PlayerCsvTest, AUtf16FileIsNamedAsSuch) {
    PlayerListWindow& list = OpenList();
    const std::string path = CsvPath("utf16.csv");
    const QString text = QStringLiteral("名前,タイプ,ミ,パ,走,守\r\nCid,1,1,1,1,1\r\n");
    // FF FE marks little-endian UTF-16, while utf16() gives the host's byte order, so the two
    // agree on a little-endian machine. The length is passed explicitly, two bytes per code unit,
    // because ASCII characters contain a zero byte that would end a plain C string.
    WriteFile(path, "\xFF\xFE" + std::string(reinterpret_cast<const char*>(text.utf16()),
                                             static_cast<std::size_t>(text.size()) * 2));
    dialogs_->Expect(QStringLiteral("OK"));
    ChooseFile(list.ImportButton, path);
    ASSERT_EQ(dialogs_->Seen().size(), 1u);
    EXPECT_TRUE(dialogs_->Seen()[0].text.startsWith(
        QStringLiteral("UTF-16 のファイルは読めません。UTF-8 か Shift-JIS で保存してください")))
        << dialogs_->Seen()[0].text.toStdString();
    EXPECT_EQ(form_->RosterList()->Count(), 3u);
}

TEST_F(PlayerCsvTest, AFileWithoutTheHeaderChangesNothing) {
    PlayerListWindow& list = OpenList();
    const std::string path = CsvPath("plain.csv");
    // The same Cid row is accepted under a header in the bad-rows test, so the missing header is
    // the sole reason for refusing it here.
    WriteFile(path, "Cid,4,1,2,3,4\r\n");
    dialogs_->Expect(QStringLiteral("OK"));
    ChooseFile(list.ImportButton, path);
    ASSERT_EQ(dialogs_->Seen().size(), 1u);
    EXPECT_TRUE(dialogs_->Seen()[0].text.contains(QStringLiteral("見出し")));
    EXPECT_EQ(form_->RosterList()->Count(), 3u);
}

}  // namespace
}  // namespace tolvek::testing
