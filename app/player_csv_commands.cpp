// The player list's CSV commands: writing the rows it shows to a CSV file, and reading players
// from one into the roster. A file read changes nothing until the user has seen every row that
// cannot be read and chosen what to do with the names already stored.

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTableView>

#include "app/accessibility.h"
#include "app/cp932.h"
#include "app/error_report.h"
#include "app/name_problem_text.h"
#include "app/path_text.h"
#include "app/player_commands.h"
#include "app/player_list_window.h"
#include "app/player_csv_questions.h"
#include "app/roster_session.h"
#include "calc/player_type.h"
#include "common/file_error.h"
#include "common/file_io.h"
#include "store/player_csv.h"
#include "store/player_import.h"
#include "store/player_list.h"
#include "store/roster.h"

namespace tolvek {
namespace {

// These texts are also keys: ExportCsv and TellEncodingChoice compare the dialog's selected filter
// with kShiftJisFilter. A filter that does not match it exactly is written as UTF-8, so the
// wording must come from here.
const QString kUtf8Filter = QStringLiteral("CSV UTF-8 (BOM付き) (*.csv)");
const QString kShiftJisFilter = QStringLiteral("CSV Shift-JIS (*.csv)");
// The problems a question lists itself; the rest are in its details.
constexpr qsizetype kListedProblems = 20;
const QString kUtf16Text =
    QStringLiteral("UTF-16 のファイルは読めません。UTF-8 か Shift-JIS で保存してください");

// Each name stands at its type's index. Writing and reading are both given this table, so they
// work from the same spelling.
PlayerTypeNames TypeNames() {
    PlayerTypeNames names;
    for (int i = 0; i < kPlayerTypeCount; ++i) {
        names[static_cast<std::size_t>(i)] = PlayerTypeAt(i).reportName;
    }
    return names;
}

// The header a CSV file must begin with, as the messages show it: 名前,タイプ,ミ,パ,走,守.
QString HeaderText() {
    QStringList heads;
    for (const std::string& head : CsvHeader()) {
        heads << FromCp932(head);
    }
    return heads.join(QLatin1Char(','));
}

QString ProblemText(const CsvProblem& problem) {
    // The clamp keeps the column among the heads a CSV file has: with the six of HeaderText, a
    // problem at column 9 is reported under index 5, 守.
    const QString column = FromCp932(
        kPlayerColumnHeads[std::min<std::size_t>(problem.column, CsvHeader().size() - 1)]);
    QString why;
    // There is no default, so a new kind needs its own case; without one the message ends after
    // the colon. problem.count depends on the kind: the number of fields found for FieldCount, the
    // other line with the same name for RepeatedName.
    switch (problem.kind) {
        case CsvProblemKind::NoHeader:
            why = QStringLiteral("見出し「%1」がありません").arg(HeaderText());
            break;
        case CsvProblemKind::Utf16:
            why = kUtf16Text;
            break;
        case CsvProblemKind::FieldCount:
            why = QStringLiteral("項目が %1 個あります (6 個が必要です)").arg(problem.count);
            break;
        case CsvProblemKind::EmptyName:
            why = NameProblemText(NameProblem::Empty);
            break;
        case CsvProblemKind::NameTooLong:
            why = NameProblemText(NameProblem::TooLong);
            break;
        case CsvProblemKind::NameWithEquals:
            why = NameProblemText(NameProblem::HoldsEquals);
            break;
        case CsvProblemKind::NameNotShiftJis:
            why = NameProblemText(NameProblem::CutInCharacter);
            break;
        case CsvProblemKind::ByteOrderMark:
            why = QStringLiteral(
                      "%1 の中に BOM (バイト順マーク) があります。"
                      "ファイルをつなげたときに入ることがあります")
                      .arg(column);
            break;
        case CsvProblemKind::UnknownType:
            why = QStringLiteral("タイプは 1 から 5 の数字かタイプの名前にしてください");
            break;
        case CsvProblemKind::NotANumber:
            why = QStringLiteral("%1 が整数として読めません").arg(column);
            break;
        case CsvProblemKind::Negative:
            why = QStringLiteral("%1 が負の数です").arg(column);
            break;
        case CsvProblemKind::RepeatedName:
            why = QStringLiteral("同じ名前が %1 行目にもあります").arg(problem.count);
            break;
        case CsvProblemKind::OpenQuote:
            why = QStringLiteral("「\"」が閉じられていません");
            break;
    }
    return QStringLiteral("%1 行目: %2").arg(problem.line).arg(why);
}

// Lists the problems; true when the user chose to read the good rows.
bool AskAboutProblems(QWidget* parent, const CsvImport& read) {
    QStringList lines;
    for (const CsvProblem& problem : read.problems) {
        lines << ProblemText(problem);
    }
    QString text = QStringLiteral("読み込めない行が %1 行あります。").arg(read.problems.size());
    text += QLatin1Char('\n') + lines.mid(0, kListedProblems).join(QLatin1Char('\n'));
    // With 23 problems the box lists 20, says that 3 more exist, and puts all 23 in the details.
    // With 20 or fewer the list is complete, so no details are set.
    if (lines.size() > kListedProblems) {
        text +=
            QStringLiteral("\nほか %1 行 (詳細に全部あります)").arg(lines.size() - kListedProblems);
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tolvek"), text, QMessageBox::NoButton,
                    parent);
    box.setTextFormat(Qt::PlainText);
    if (lines.size() > kListedProblems) {
        box.setDetailedText(lines.join(QLatin1Char('\n')));
    }
    QPushButton* none =
        box.addButton(QStringLiteral("何も読み込まない(&N)"), QMessageBox::RejectRole);
    // Stays null when no row could be read; the box then offers just the refusal, and the function
    // returns false.
    QPushButton* good = nullptr;
    if (!read.players.empty()) {
        good =
            box.addButton(QStringLiteral("正しい %1 行だけ読み込む(&G)").arg(read.players.size()),
                          QMessageBox::AcceptRole);
    }
    // Nothing changes unless the user deliberately asks for it.
    box.setDefaultButton(none);
    box.setEscapeButton(none);
    box.exec();
    // The null test is needed because clickedButton can be null as well, and two nulls would
    // compare equal and count as consent.
    return good != nullptr && box.clickedButton() == good;
}

enum class StoredNames { Skip, Overwrite, Cancel };

// count must be at least 1, because the longer text gives the others as count - 1: three stored
// names read as the first one and 2 more.
StoredNames AskAboutStoredNames(QWidget* parent, std::size_t count, const QString& first) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tolvek"),
                    count == 1 ? QStringLiteral("「%1」は名簿にすでにあります。").arg(first)
                               : QStringLiteral("「%1」ほか %2 人の選手は名簿にすでにあります。")
                                     .arg(first)
                                     .arg(count - 1),
                    QMessageBox::NoButton, parent);
    // The text holds a player's name, so anything in it that looks like markup must appear as
    // typed and not be rendered.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(QStringLiteral("ファイルの能力で上書きしますか、それとも飛ばしますか?"));
    QPushButton* overwrite =
        box.addButton(QStringLiteral("上書きする(&O)"), QMessageBox::AcceptRole);
    QPushButton* skip = box.addButton(QStringLiteral("飛ばす(&S)"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton(skip);
    box.setEscapeButton(cancel);
    box.exec();
    // Both real choices have AcceptRole, so the clicked button itself has to be compared. Whatever
    // is neither of them counts as Cancel.
    if (box.clickedButton() == overwrite) {
        return StoredNames::Overwrite;
    }
    return box.clickedButton() == skip ? StoredNames::Skip : StoredNames::Cancel;
}

}  // namespace

void PlayerListWindow::ExportCsv() {
    QFileDialog dialog(this, QStringLiteral("CSV に書き出す"));
    dialog.setObjectName(QStringLiteral("ExportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({kUtf8Filter, kShiftJisFilter});
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(QStringLiteral("選手一覧.csv"));
    // Comes after setNameFilters, whose selected filter it reads, and before exec, which does not
    // return until the dialog is closed.
    TellEncodingChoice(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const CsvEncoding encoding = dialog.selectedNameFilter() == kShiftJisFilter
                                     ? CsvEncoding::ShiftJis
                                     : CsvEncoding::Utf8WithBom;
    WriteCsv(dialog.selectedFiles().first(), encoding);
}

// Qt's file type box says nothing when Down or Up changes it. The choice is announced as it is
// made, and the file name box, where the dialog opens, names the encoding in its description.
void PlayerListWindow::TellEncodingChoice(QFileDialog& dialog) {
    const auto encodingOf = [](const QString& filter) {
        return filter == kShiftJisFilter ? QStringLiteral("Shift-JIS")
                                         : QStringLiteral("UTF-8 (BOM付き)");
    };
    // Null when the dialog has no child of this name; the description is then left out, while the
    // announcement below still works.
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const auto describe = [name, encodingOf](const QString& filter) {
        if (name != nullptr) {
            name->setAccessibleDescription(QStringLiteral("文字コード %1 で書き出します")
                                               .arg(encodingOf(filter)));
        }
    };
    describe(dialog.selectedNameFilter());
    // The lambdas are captured by value because this slot runs during exec, when
    // TellEncodingChoice has returned and its locals are gone. The filter the dialog opens with
    // sends no signal, hence the separate call to describe before this.
    connect(&dialog, &QFileDialog::filterSelected, this, [this, describe, encodingOf](
                                                             const QString& filter) {
        describe(filter);
        announcer_->Announce(QStringLiteral("文字コード %1").arg(encodingOf(filter)));
    });
}

// Writes the rows as the table shows them, filter and sort order included, by going through the
// model's rows and not the roster's lines. False means that an error report was shown instead.
bool PlayerListWindow::WriteCsv(const QString& path, CsvEncoding encoding) {
    const RosterLines roster = session_.Players()->Lines();
    // Views, not copies: the text they point into has to stay unchanged until PlayersCsv has built
    // the bytes.
    std::vector<std::string_view> lines;
    lines.reserve(static_cast<std::size_t>(Model->rowCount()));
    for (int row = 0; row < Model->rowCount(); ++row) {
        lines.push_back(roster[Model->LineAt(row)]);
    }
    // The file dialog's own question about overwriting cannot tell the roster (or the program)
    // from any other file.
    if (const std::optional<FileError> refusal = commands_.OwnFileRefusalFor(PathBytes(path))) {
        ShowErrorReport(this, QString::fromUtf8(refusal->Report()));
        return false;
    }
    try {
        // The bytes are complete before ReplaceFileBytes starts, as arguments are evaluated first,
        // so a failure while building them leaves the file untouched.
        ReplaceFileBytes(PathBytes(path), PlayersCsv(lines, TypeNames(), encoding));
        // The dialog closed without a word: the screen reader is told where the rows went.
        announcer_->Announce(QStringLiteral("%1 に %2 人を書き出しました")
                                 .arg(QFileInfo(path).fileName())
                                 .arg(lines.size()));
        return true;
    } catch (const FileError& error) {
        ShowErrorReport(this, QString::fromUtf8(error.Report()));
        return false;
    }
}

void PlayerListWindow::ImportCsv() {
    QFileDialog dialog(this, QStringLiteral("CSV から読み込む"));
    dialog.setObjectName(QStringLiteral("ImportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("CSV (*.csv)"), QStringLiteral("すべてのファイル (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    ReadCsv(dialog.selectedFiles().first());
}

void PlayerListWindow::ReadCsv(const QString& path) {
    std::string bytes;
    try {
        bytes = ReadFileBytes(PathBytes(path));
    } catch (const FileError& error) {
        ShowErrorReport(this, QString::fromUtf8(error.Report()));
        return;
    }
    commands_.ImportPlayers(ReadPlayersCsv(bytes, TypeNames()), this);
}

// Goes from the file as a whole to its details: a missing header or UTF-16 ends it with a notice,
// then come the bad rows, an empty result, and names already stored. The roster is const here; the
// caller has to carry out the edits.
std::optional<ImportEdits> AskWhatToImport(QWidget* asker, const CsvImport& read,
                                           const Roster& roster) {
    // front() needs the emptiness test before it. Just the first problem is looked at, so
    // ReadPlayersCsv has to put a problem of the whole file first for it to be caught here.
    if (!read.problems.empty() && read.problems.front().kind == CsvProblemKind::NoHeader) {
        ShowNotice(asker, QStringLiteral("1 行目が見出し「%1」ではないため、"
                                         "何も読み込みませんでした。")
                              .arg(HeaderText()));
        return std::nullopt;
    }
    if (!read.problems.empty() && read.problems.front().kind == CsvProblemKind::Utf16) {
        ShowNotice(asker, kUtf16Text + QStringLiteral("。何も読み込みませんでした。"));
        return std::nullopt;
    }
    if (!read.problems.empty() && !AskAboutProblems(asker, read)) {
        return std::nullopt;
    }
    // With problems and no good row, AskAboutProblems has already returned false, so this notice
    // is for a file that has neither problems nor players.
    if (read.players.empty()) {
        ShowNotice(asker, QStringLiteral("読み込む選手がありませんでした。"));
        return std::nullopt;
    }
    const ImportPlan plan = PlanImport(roster, read.players);
    StoredNames choice = StoredNames::Skip;
    if (plan.stored > 0) {
        choice = AskAboutStoredNames(asker, plan.stored, FromCp932(*plan.firstStoredName));
        if (choice == StoredNames::Cancel) {
            return std::nullopt;
        }
    }
    // Cancel has returned by now, so two outcomes are left. Skip also stands when no name was
    // stored and no question was asked.
    return ImportEditsFor(
        plan, read.players,
        choice == StoredNames::Overwrite ? StoredNameChoice::Overwrite : StoredNameChoice::Skip);
}

}  // namespace tolvek
