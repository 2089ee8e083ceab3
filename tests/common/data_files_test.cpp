/*
 * Pins down where the program keeps its three data files and when it refuses to keep them in a
 * folder. The first half is tables: rows hand path text, a path style and plain structs of facts
 * or folder owners to the functions under test and compare the answers, so one system can check
 * the rules of both. The second half makes real folders, links and a marker file in a temporary
 * directory and runs the same rules through the functions that ask the system, partly on POSIX
 * only. Refusal messages are compared word for word, so a change of rule or wording has to be made
 * in the table and in the later tests together.
 */
#include "common/data_files.h"
#include "common/file_io.h"
#include "support/cases.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tolvek {
namespace {

// One row of the extension table. Rows are filled by position: the leading string goes to the base
// class and the rest to these fields in order, so moving a field silently swaps values of the same
// type.
struct ExtCase : test_support::NamedCase<ExtCase> {
    std::string_view path;
    std::string_view extension;
    // Decides which characters end a folder name. The style is given in the row and not taken from
    // the system, so Windows paths are checked on POSIX too and the other way round.
    PathStyle style;
    std::string_view result;
};

class ChangeFileExtTest : public ::testing::TestWithParam<ExtCase> {};

// Only a dot after the last separator starts an extension. In "/opt/x.d/tolvek" the dot belongs to
// the folder, so ".txt" is appended. In "/a/b.c\d" under POSIX rules the backslash is an ordinary
// byte, so everything from ".c" on is replaced, giving "/a/b.txt". Under Windows rules a drive
// colon also ends the prefix, so "a.b:Tolvek" has no extension and becomes "a.b:Tolvek.txt".
TEST_P(ChangeFileExtTest, ReplacesOrAppendsExtension) {
    const ExtCase& c = GetParam();
    EXPECT_EQ(ChangeFileExt(c.path, c.extension, c.style), c.result);
}

constexpr PathStyle kPosix = PathStyle::Posix;
constexpr PathStyle kWin = PathStyle::Windows;

// Windows paths are UTF-8: 表 is E8 A1 A8, あ is E3 81 82. Read as Shift-JIS, 0x82 would be a
// lead byte taking the "\" after it as its second byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeFileExtTest,
    ::testing::Values(
        ExtCase{"posix_no_dot", "/opt/x/tolvek", ".txt", kPosix, "/opt/x/tolvek.txt"},
        ExtCase{"posix_replaces", "/opt/x/tolvek.bin", ".txt", kPosix, "/opt/x/tolvek.txt"},
        ExtCase{"posix_last_dot_only", "/a/b.tar.gz", ".txt", kPosix, "/a/b.tar.txt"},
        ExtCase{"posix_dot_in_folder", "/opt/x.d/tolvek", ".txt", kPosix, "/opt/x.d/tolvek.txt"},
        ExtCase{"posix_trailing_dot", "/a/b.", ".ini", kPosix, "/a/b.ini"},
        ExtCase{"posix_backslash_is_a_name_byte", "/a/b.c\\d", ".txt", kPosix, "/a/b.txt"},
        ExtCase{"posix_bare_name", "tolvek", ".txt", kPosix, "tolvek.txt"},
        ExtCase{"win_replaces", "C:\\Tools\\Tolvek.exe", ".txt", kWin, "C:\\Tools\\Tolvek.txt"},
        ExtCase{"win_no_dot", "C:\\Tools\\Tolvek", ".txt", kWin, "C:\\Tools\\Tolvek.txt"},
        ExtCase{"win_dot_in_folder", "C:\\My.Tools\\Tolvek", ".txt", kWin,
                "C:\\My.Tools\\Tolvek.txt"},
        ExtCase{"win_dot_before_drive_colon", "a.b:Tolvek", ".txt", kWin, "a.b:Tolvek.txt"},
        ExtCase{"win_multibyte_folder", "C:\\\xE8\xA1\xA8\\Tolvek.exe", ".txt", kWin,
                "C:\\\xE8\xA1\xA8\\Tolvek.txt"},
        ExtCase{"win_multibyte_extension", "C:\\Tools\\a.\xE8\xA1\xA8", ".txt", kWin,
                "C:\\Tools\\a.txt"},
        ExtCase{"win_separator_after_multibyte_folder", "C:\\v1.2\\\xE3\x81\x82\\Tolvek", ".txt",
                kWin, "C:\\v1.2\\\xE3\x81\x82\\Tolvek.txt"}),
    test_support::RowName());

// One executable path and the three paths expected beside it. The path is plain text; nothing in
// the row says that the file exists.
struct BesideCase : test_support::NamedCase<BesideCase> {
    std::string_view executable;
    PathStyle style;
    std::string_view roster;
    std::string_view settings;
    std::string_view templ;
};

class DataFilePathsTest : public ::testing::TestWithParam<BesideCase> {};

// All three names come from the executable's path without its extension: ".txt" for the roster,
// ".ini" for the settings and "f.txt" for the template. So "D:\Calc.v2\Other.exe" gives Other.txt,
// Other.ini and Otherf.txt, and a renamed program looks for files of its new name. The roster and
// the template share an extension, and only the "f" keeps them apart.
TEST_P(DataFilePathsTest, ThreeFilesNamedAfterTheExecutable) {
    const BesideCase& c = GetParam();
    const DataFilePaths paths = DataFilePaths::Beside(c.executable, c.style);
    EXPECT_EQ(paths.roster, c.roster);
    EXPECT_EQ(paths.settings, c.settings);
    EXPECT_EQ(paths.templ, c.templ);
}

// The rows with a dot in the folder ("v1.3", "Calc.v2") would fail if the extension were cut at
// the last dot of the whole path instead of the last dot of the file name.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataFilePathsTest,
    ::testing::Values(
        BesideCase{"posix_installed", "/opt/x/tolvek", kPosix, "/opt/x/tolvek.txt",
                   "/opt/x/tolvek.ini", "/opt/x/tolvekf.txt"},
        BesideCase{"posix_dot_in_folder", "/home/u/v1.3/tolvek", kPosix, "/home/u/v1.3/tolvek.txt",
                   "/home/u/v1.3/tolvek.ini", "/home/u/v1.3/tolvekf.txt"},
        BesideCase{"windows_exe", "C:\\Tools\\Tolvek.exe", kWin, "C:\\Tools\\Tolvek.txt",
                   "C:\\Tools\\Tolvek.ini", "C:\\Tools\\Tolvekf.txt"},
        BesideCase{"windows_renamed", "D:\\Calc.v2\\Other.exe", kWin, "D:\\Calc.v2\\Other.txt",
                   "D:\\Calc.v2\\Other.ini", "D:\\Calc.v2\\Otherf.txt"},
        // D:\表\計算.exe
        BesideCase{"windows_multibyte_path", "D:\\\xE8\xA1\xA8\\\xE8\xA8\x88\xE7\xAE\x97.exe", kWin,
                   "D:\\\xE8\xA1\xA8\\\xE8\xA8\x88\xE7\xAE\x97.txt",
                   "D:\\\xE8\xA1\xA8\\\xE8\xA8\x88\xE7\xAE\x97.ini",
                   "D:\\\xE8\xA1\xA8\\\xE8\xA8\x88\xE7\xAE\x97"
                   "f.txt"}),
    test_support::RowName());

// Where the data files live: beside a portable copy, in the user's data folder for an installed
// one. The folder is decided from the facts alone, so Windows rows run everywhere.
struct FolderCase : test_support::NamedCase<FolderCase> {
    std::string_view executable;
    PathStyle style;
    // Everything the decision may depend on besides the path and the style. A row sets these by
    // hand, so it can describe a machine quite unlike the one running the test.
    DataFolderFacts facts;
    // The folder expected to be chosen. In a row with a refusal it is also the path that the
    // refusal must name.
    std::string_view folder;
    std::string_view roster;
    std::string_view settings;
    std::string_view templ;
    // Stands last and has a default, so that rows which expect no refusal can leave it out.
    bool refused = false;  // no data may be kept at all
};

class DataFolderTest : public ::testing::TestWithParam<FolderCase> {};

// The paths are filled in even when there is a refusal: the row for /usr/bin without a home
// expects both the three paths beside the program and a refusal. A caller therefore has to look at
// the refusal and can't take a filled path as permission.
TEST_P(DataFolderTest, PortableBesideTheExecutableOtherwiseInTheUsersDataFolder) {
    const FolderCase& c = GetParam();
    const DataFilePaths paths = DataFilePaths::For(c.executable, c.facts, c.style);
    EXPECT_EQ(paths.folder, c.folder);
    EXPECT_EQ(paths.roster, c.roster);
    EXPECT_EQ(paths.settings, c.settings);
    EXPECT_EQ(paths.templ, c.templ);
    EXPECT_EQ(paths.refusal.has_value(), c.refused);
    // Guards the access below. When a refusal is expected but absent, the comparison above has
    // already failed the test, and reading the empty optional would be undefined.
    if (paths.refusal) {
        EXPECT_EQ(paths.refusal->path(), c.folder);
    }
}

// Builds the facts in one expression so that they fit into a table row. The last three arguments
// are for rows about application data, program folders and the setup's marker; a POSIX row that
// needs inPrograms has to pass kUnset for appData to reach it. The flags are bare bools, so their
// order matters: data file present, writable, then in a program folder, marked as installed.
DataFolderFacts Facts(bool holdsFile, bool writable, std::optional<std::string> xdg,
                      std::optional<std::string> home, std::optional<std::string> appData = {},
                      bool inPrograms = false, bool markedInstalled = false) {
    DataFolderFacts facts;
    facts.folderHoldsDataFile = holdsFile;
    facts.folderWritable = writable;
    facts.folderInPrograms = inPrograms;
    facts.folderMarkedInstalled = markedInstalled;
    // The strings were taken by value, so they can be moved into the struct without another copy.
    facts.xdgDataHome = std::move(xdg);
    facts.home = std::move(home);
    facts.appData = std::move(appData);
    return facts;
}

// Makes a variable that is not set stand out in the rows from one set to an empty string; the rows
// expect both to be passed over for XDG_DATA_HOME.
constexpr std::nullopt_t kUnset = std::nullopt;

// The two styles rank the facts differently. On POSIX a program folder beats both a data file and
// write access: /usr/bin holding a data file still leads to /home/u/.local/share/tolvek. On
// Windows a data file beats both Program Files and the marker, and these two in turn beat write
// access. The user's folder is named after the program, not the executable:
// /usr/local/bin/calc.bin gives the folder /root/.local/share/tolvek with calc.txt in it. A base
// path that already ends in a separator gets no second one, so "E:\" gives "E:\Tolvek".
INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolderTest,
    ::testing::Values(
        FolderCase{"portable_folder_writable", "/home/u/calc/tolvek", kPosix,
                   Facts(false, true, "/home/u/.data", "/home/u"), "/home/u/calc",
                   "/home/u/calc/tolvek.txt", "/home/u/calc/tolvek.ini",
                   "/home/u/calc/tolvekf.txt"},
        FolderCase{"holding_a_data_file_but_read_only", "/opt/calc/tolvek", kPosix,
                   Facts(true, false, kUnset, "/home/u"), "/opt/calc", "/opt/calc/tolvek.txt",
                   "/opt/calc/tolvek.ini", "/opt/calc/tolvekf.txt"},
        FolderCase{"installed_never_run_xdg_data_home_set", "/usr/bin/tolvek", kPosix,
                   Facts(false, false, "/home/u/.data", "/home/u"), "/home/u/.data/tolvek",
                   "/home/u/.data/tolvek/tolvek.txt", "/home/u/.data/tolvek/tolvek.ini",
                   "/home/u/.data/tolvek/tolvekf.txt"},
        FolderCase{"xdg_data_home_with_trailing_slash", "/usr/bin/tolvek", kPosix,
                   Facts(false, false, "/srv/d/", "/home/u"), "/srv/d/tolvek",
                   "/srv/d/tolvek/tolvek.txt", "/srv/d/tolvek/tolvek.ini",
                   "/srv/d/tolvek/tolvekf.txt"},
        FolderCase{"xdg_data_home_unset", "/usr/bin/tolvek", kPosix,
                   Facts(false, false, kUnset, "/home/u"), "/home/u/.local/share/tolvek",
                   "/home/u/.local/share/tolvek/tolvek.txt",
                   "/home/u/.local/share/tolvek/tolvek.ini",
                   "/home/u/.local/share/tolvek/tolvekf.txt"},
        FolderCase{"relative_xdg_data_home_ignored", "/usr/bin/tolvek", kPosix,
                   Facts(false, false, "data", "/home/u"), "/home/u/.local/share/tolvek",
                   "/home/u/.local/share/tolvek/tolvek.txt",
                   "/home/u/.local/share/tolvek/tolvek.ini",
                   "/home/u/.local/share/tolvek/tolvekf.txt"},
        FolderCase{"empty_xdg_data_home_ignored", "/usr/bin/tolvek", kPosix,
                   Facts(false, false, "", "/home/u"), "/home/u/.local/share/tolvek",
                   "/home/u/.local/share/tolvek/tolvek.txt",
                   "/home/u/.local/share/tolvek/tolvek.ini",
                   "/home/u/.local/share/tolvek/tolvekf.txt"},
        FolderCase{"renamed_executable_keeps_its_names", "/usr/local/bin/calc.bin", kPosix,
                   Facts(false, false, kUnset, "/root"), "/root/.local/share/tolvek",
                   "/root/.local/share/tolvek/calc.txt", "/root/.local/share/tolvek/calc.ini",
                   "/root/.local/share/tolvek/calcf.txt"},
        FolderCase{"no_home_at_all_stays_beside", "/usr/bin/tolvek", kPosix,
                   Facts(false, false, kUnset, kUnset), "/usr/bin", "/usr/bin/tolvek.txt",
                   "/usr/bin/tolvek.ini", "/usr/bin/tolvekf.txt"},
        FolderCase{"relative_home_and_xdg_stay_beside", "/usr/bin/tolvek", kPosix,
                   Facts(false, false, "d", "h"), "/usr/bin", "/usr/bin/tolvek.txt",
                   "/usr/bin/tolvek.ini", "/usr/bin/tolvekf.txt"},
        // Under /usr or /opt a data file (left by a run as root) or a folder root may write
        // makes no copy portable.
        FolderCase{"posix_usr_bin_holding_a_data_file_is_installed", "/usr/bin/tolvek", kPosix,
                   Facts(true, false, kUnset, "/home/u", kUnset, true),
                   "/home/u/.local/share/tolvek", "/home/u/.local/share/tolvek/tolvek.txt",
                   "/home/u/.local/share/tolvek/tolvek.ini",
                   "/home/u/.local/share/tolvek/tolvekf.txt"},
        FolderCase{"posix_opt_writable_by_root_is_installed", "/opt/tolvek/tolvek", kPosix,
                   Facts(false, true, "/root/.data", "/root", kUnset, true), "/root/.data/tolvek",
                   "/root/.data/tolvek/tolvek.txt", "/root/.data/tolvek/tolvek.ini",
                   "/root/.data/tolvek/tolvekf.txt"},
        FolderCase{"posix_programs_folder_without_home_keeps_nothing", "/usr/bin/tolvek", kPosix,
                   Facts(true, true, kUnset, kUnset, kUnset, true), "/usr/bin",
                   "/usr/bin/tolvek.txt", "/usr/bin/tolvek.ini", "/usr/bin/tolvekf.txt", true},
        FolderCase{"posix_ignores_appdata", "/usr/bin/tolvek", kPosix,
                   Facts(false, false, kUnset, "/home/u", "/home/u/AppData"),
                   "/home/u/.local/share/tolvek", "/home/u/.local/share/tolvek/tolvek.txt",
                   "/home/u/.local/share/tolvek/tolvek.ini",
                   "/home/u/.local/share/tolvek/tolvekf.txt"},
        FolderCase{"windows_portable_zip", "D:\\Tolvek\\Tolvek.exe", kWin,
                   Facts(false, true, kUnset, kUnset, "C:\\Users\\u\\AppData\\Roaming"),
                   "D:\\Tolvek", "D:\\Tolvek\\Tolvek.txt", "D:\\Tolvek\\Tolvek.ini",
                   "D:\\Tolvek\\Tolvekf.txt"},
        FolderCase{
            "windows_program_files_with_a_data_file", "C:\\Program Files\\Tolvek\\Tolvek.exe", kWin,
            Facts(true, false, kUnset, kUnset, "C:\\Users\\u\\AppData\\Roaming"),
            "C:\\Program Files\\Tolvek", "C:\\Program Files\\Tolvek\\Tolvek.txt",
            "C:\\Program Files\\Tolvek\\Tolvek.ini", "C:\\Program Files\\Tolvek\\Tolvekf.txt"},
        FolderCase{"windows_installed_appdata", "C:\\Program Files\\Tolvek\\Tolvek.exe", kWin,
                   Facts(false, false, "/x", "C:\\Users\\u", "C:\\Users\\u\\AppData\\Roaming"),
                   "C:\\Users\\u\\AppData\\Roaming\\Tolvek",
                   "C:\\Users\\u\\AppData\\Roaming\\Tolvek\\Tolvek.txt",
                   "C:\\Users\\u\\AppData\\Roaming\\Tolvek\\Tolvek.ini",
                   "C:\\Users\\u\\AppData\\Roaming\\Tolvek\\Tolvekf.txt"},
        // An administrator, or Wine, may write into Program Files: a copy there is installed.
        FolderCase{"windows_program_files_writable_is_installed",
                   "C:\\Program Files\\Tolvek\\Tolvek.exe", kWin,
                   Facts(false, true, kUnset, kUnset, "C:\\Users\\u\\AppData\\Roaming", true),
                   "C:\\Users\\u\\AppData\\Roaming\\Tolvek",
                   "C:\\Users\\u\\AppData\\Roaming\\Tolvek\\Tolvek.txt",
                   "C:\\Users\\u\\AppData\\Roaming\\Tolvek\\Tolvek.ini",
                   "C:\\Users\\u\\AppData\\Roaming\\Tolvek\\Tolvekf.txt"},
        FolderCase{"windows_program_files_holding_a_data_file_stays_portable",
                   "C:\\Program Files\\Tolvek\\Tolvek.exe", kWin,
                   Facts(true, true, kUnset, kUnset, "C:\\Users\\u\\AppData\\Roaming", true),
                   "C:\\Program Files\\Tolvek", "C:\\Program Files\\Tolvek\\Tolvek.txt",
                   "C:\\Program Files\\Tolvek\\Tolvek.ini",
                   "C:\\Program Files\\Tolvek\\Tolvekf.txt"},
        // The setup's marker makes a copy installed wherever the setup put it, even in a
        // folder users may write; a data file there still makes it portable, as in Program Files.
        FolderCase{"windows_marked_install_outside_program_files_is_installed",
                   "C:\\Tolvek\\Tolvek.exe", kWin,
                   Facts(false, true, kUnset, kUnset, "C:\\Users\\u\\AppData\\Roaming", false, true),
                   "C:\\Users\\u\\AppData\\Roaming\\Tolvek",
                   "C:\\Users\\u\\AppData\\Roaming\\Tolvek\\Tolvek.txt",
                   "C:\\Users\\u\\AppData\\Roaming\\Tolvek\\Tolvek.ini",
                   "C:\\Users\\u\\AppData\\Roaming\\Tolvek\\Tolvekf.txt"},
        FolderCase{"windows_marked_install_holding_a_data_file_stays_portable",
                   "C:\\Tolvek\\Tolvek.exe", kWin,
                   Facts(true, true, kUnset, kUnset, "C:\\Users\\u\\AppData\\Roaming", false, true),
                   "C:\\Tolvek", "C:\\Tolvek\\Tolvek.txt", "C:\\Tolvek\\Tolvek.ini",
                   "C:\\Tolvek\\Tolvekf.txt"},
        FolderCase{"windows_appdata_with_trailing_backslash", "C:\\Program Files\\Tolvek\\T.exe",
                   kWin, Facts(false, false, kUnset, kUnset, "E:\\"), "E:\\Tolvek",
                   "E:\\Tolvek\\T.txt", "E:\\Tolvek\\T.ini", "E:\\Tolvek\\Tf.txt"},
        FolderCase{"windows_without_appdata_stays_beside", "C:\\Program Files\\Tolvek\\Tolvek.exe",
                   kWin, Facts(false, false, "/x", "C:\\Users\\u", kUnset),
                   "C:\\Program Files\\Tolvek", "C:\\Program Files\\Tolvek\\Tolvek.txt",
                   "C:\\Program Files\\Tolvek\\Tolvek.ini",
                   "C:\\Program Files\\Tolvek\\Tolvekf.txt"}),
    test_support::RowName());

// A folder given as text and whether programs installed for the whole system live there.
struct ProgramFolderCase : test_support::NamedCase<ProgramFolderCase> {
    std::string_view folder;
    bool installed;
};

class PosixProgramFoldersTest : public ::testing::TestWithParam<ProgramFolderCase> {};

// The match is on whole path components from the root. "/usr" itself and "/usr/local/bin" count,
// while "/usr2/bin" and "/optional/bin" only share their first letters, and "/home/u/usr/bin" has
// the name too far down. A plain prefix test would send portable copies in such folders to the
// user's data folder.
TEST_P(PosixProgramFoldersTest, UsrAndOptAndWhatIsInsideThem) {
    const ProgramFolderCase& c = GetParam();
    EXPECT_EQ(IsUnderPosixProgramFolders(c.folder), c.installed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PosixProgramFoldersTest,
    ::testing::Values(ProgramFolderCase{"usr_bin", "/usr/bin", true},
                      ProgramFolderCase{"usr_local_bin", "/usr/local/bin", true},
                      ProgramFolderCase{"usr_itself", "/usr", true},
                      ProgramFolderCase{"opt_tolvek", "/opt/tolvek", true},
                      ProgramFolderCase{"opt_deeper", "/opt/vendor/tolvek/bin", true},
                      ProgramFolderCase{"usrx_is_another_name", "/usrx", false},
                      ProgramFolderCase{"usr_prefix_of_a_name", "/usr2/bin", false},
                      ProgramFolderCase{"optional_is_another_name", "/optional/bin", false},
                      ProgramFolderCase{"usr_further_down", "/home/u/usr/bin", false},
                      ProgramFolderCase{"opt_in_home", "/home/u/opt/tolvek", false},
                      ProgramFolderCase{"root", "/", false},
                      ProgramFolderCase{"build_folder", "/work/tolvek/build", false}),
    test_support::RowName());

// Whether a data folder may be kept, from its owners and modes up to the root.
constexpr std::uint32_t kUser = 1000;
// Expected messages in the table spell this ID and kUser out as 1001 and 1000, so a new value here
// needs new texts there.
constexpr std::uint32_t kOther = 1001;
// Root is accepted as the owner of folders above the data folder, as with /home and / in the
// chains below, but not as the owner of the data folder itself unless root is the user.
constexpr std::uint32_t kRootId = 0;

struct SafetyCase : test_support::NamedCase<SafetyCase> {
    // Ordered from the innermost folder to the root. The position carries meaning: the first entry
    // is judged by stricter rules when it is the data folder itself.
    std::vector<FolderOwnership> chain;
    // True when the chain starts with the data folder, false when that folder is missing and the
    // chain starts with the nearest one above it. With false the first entry is judged as a folder
    // above, so /tmp with mode 01777 passes, although the same mode on the data folder is refused.
    bool exists;
    // The ID for which the chain is judged; rows set it to root as well, so it need not be the
    // user running the test.
    std::uint32_t user;
    std::optional<std::string_view> reason;  // none: safe
};

class DataFolderSafetyTest : public ::testing::TestWithParam<SafetyCase> {};

// The data folder must belong to the user and have no write bit for group or others: 0702 & 022
// leaves 002, so it is refused. Folders above may also belong to root, and write bits there are
// excused by the sticky bit: 03775 passes, 02775 doesn't. The owner is judged before the mode, so
// another user's folder with 0777 is reported for its owner.
TEST_P(DataFolderSafetyTest, OwnFolderClosedToOthersUnderFoldersNoOneElseCanChange) {
    const SafetyCase& c = GetParam();
    const std::optional<std::string> reason = UnsafeFolderReason(c.chain, c.exists, c.user);
    // An empty optional equals only another empty one, so a row with nullopt fails on any reason
    // at all, and a row with a text fails when no reason is given.
    EXPECT_EQ(reason, c.reason);
}

// A chain from the folder given first up to the root: `below` on top of the folders `above`.
std::vector<FolderOwnership> On(std::vector<FolderOwnership> below,
                                const std::vector<FolderOwnership>& above) {
    // `below` is a copy of its own, so it can grow in place while the shared chain `above` stays
    // unchanged for other rows.
    below.insert(below.end(), above.begin(), above.end());
    return below;
}

// The user's ~/.local/share (of the given owner and mode) and the folders above it.
std::vector<FolderOwnership> Share(std::uint32_t owner, std::uint32_t mode,
                                   bool usersOwnGroup = false) {
    // The flag applies to this innermost folder only. It says that the folder's group is the
    // user's own, which excuses the group's write bit (0775) but not the one for others (0777).
    return {{"/home/u/.local/share", owner, mode, usersOwnGroup},
            {"/home/u/.local", kUser, 0700},
            {"/home/u", kUser, 0750},
            {"/home", kRootId, 0755},
            {"/", kRootId, 0755}};
}

// For rows that are about the data folder itself: the folders above are all acceptable, so
// whatever reason comes back must stem from the folder passed in.
std::vector<FolderOwnership> UnderHome(FolderOwnership folder) {
    return On({std::move(folder)}, Share(kUser, 0755));
}

// Writable by all but sticky, so nobody can rename or remove another user's folder in it. That is
// why a user's own /tmp/x is accepted here, while /tmp/x with mode 0777 and no sticky bit is not.
const std::vector<FolderOwnership> kTmp = {{"/tmp", kRootId, 01777}, {"/", kRootId, 0755}};

// The data folder, yours, in a folder /srv/g of root's with the given mode.
std::vector<FolderOwnership> InSrvGroupFolder(std::uint32_t mode) {
    // The data folder and the other folders always pass, so the outcome hangs on `mode` alone:
    // with 02775 the group could swap the folder for another, with 03775 the sticky bit prevents
    // that.
    return {{"/srv/g/tolvek", kUser, 0700},
            {"/srv/g", kRootId, mode},
            {"/srv", kRootId, 0755},
            {"/", kRootId, 0755}};
}

constexpr const char* kData = "/home/u/.local/share/tolvek";
constexpr const char* kOwnTolvekInTmp = "/tmp/x/tolvek";

// Modes appear in the messages as four octal digits, special bits included: 02775 reads 2775 and
// 0770 reads 0770. A fault in the data folder and one in a folder above have different wordings,
// and only the second names the folder. For a missing data folder even the first entry of the
// chain gets the wording for a folder above.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolderSafetyTest,
    ::testing::Values(
        SafetyCase{"own_0700", UnderHome({kData, kUser, 0700}), true, kUser, std::nullopt},
        SafetyCase{"own_0755_readable_by_others", UnderHome({kData, kUser, 0755}), true, kUser,
                   std::nullopt},
        SafetyCase{"own_setgid_02700", UnderHome({kData, kUser, 02700}), true, kUser, std::nullopt},
        SafetyCase{"own_0777", UnderHome({kData, kUser, 0777}), true, kUser,
                   "ほかのユーザーも書き込めるフォルダーです (アクセス権 0777)"},
        SafetyCase{"own_group_writable_0770", UnderHome({kData, kUser, 0770}), true, kUser,
                   "ほかのユーザーも書き込めるフォルダーです (アクセス権 0770)"},
        SafetyCase{"own_others_writable_0702", UnderHome({kData, kUser, 0702}), true, kUser,
                   "ほかのユーザーも書き込めるフォルダーです (アクセス権 0702)"},
        // Sticky keeps others from removing files, not from planting new ones beside them.
        SafetyCase{"own_sticky_1777", UnderHome({kData, kUser, 01777}), true, kUser,
                   "ほかのユーザーも書き込めるフォルダーです (アクセス権 1777)"},
        SafetyCase{"another_users_0777", UnderHome({kData, kOther, 0777}), true, kUser,
                   "ほかのユーザー (ID 1001) のフォルダーです"},
        SafetyCase{"another_users_0700", UnderHome({kData, kOther, 0700}), true, kUser,
                   "ほかのユーザー (ID 1001) のフォルダーです"},
        SafetyCase{"roots_folder_for_a_user", UnderHome({kData, kRootId, 0755}), true, kUser,
                   "ほかのユーザー (ID 0) のフォルダーです"},
        SafetyCase{
            "root_in_its_own_folder",
            On({{"/root/tolvek", kRootId, 0700}, {"/root", kRootId, 0700}}, {{"/", kRootId, 0755}}),
            true, kRootId, std::nullopt},
        SafetyCase{"root_in_a_users_folder", UnderHome({kData, kUser, 0700}), true, kRootId,
                   "ほかのユーザー (ID 1000) のフォルダーです"},
        SafetyCase{"own_under_sticky_tmp",
                   On({{kOwnTolvekInTmp, kUser, 0700}, {"/tmp/x", kUser, 0700}}, kTmp), true, kUser,
                   std::nullopt},
        SafetyCase{"own_under_another_users_folder_in_tmp",
                   On({{kOwnTolvekInTmp, kUser, 0700}, {"/tmp/x", kOther, 0755}}, kTmp), true,
                   kUser, "上位のフォルダー /tmp/x はほかのユーザー (ID 1001) のものです"},
        SafetyCase{"own_under_world_writable_parent",
                   On({{kOwnTolvekInTmp, kUser, 0700}, {"/tmp/x", kUser, 0777}}, kTmp), true, kUser,
                   "上位のフォルダー /tmp/x はほかのユーザーも書き込めます (アクセス権 0777)"},
        SafetyCase{"own_under_group_writable_roots_folder", InSrvGroupFolder(02775), true, kUser,
                   "上位のフォルダー /srv/g はほかのユーザーも書き込めます (アクセス権 2775)"},
        SafetyCase{"own_under_sticky_group_folder", InSrvGroupFolder(03775), true, kUser,
                   std::nullopt},
        SafetyCase{"own_far_below_a_world_writable_root",
                   {{"/a/tolvek", kUser, 0700}, {"/a", kUser, 0700}, {"/", kRootId, 0777}},
                   true,
                   kUser,
                   "上位のフォルダー / はほかのユーザーも書き込めます (アクセス権 0777)"},
        // Where each user has a group of their own (umask 002), the user's group writing in a
        // folder above is the user alone; in the data folder itself it is refused all the same.
        SafetyCase{"own_under_a_share_the_users_own_group_may_write",
                   On({{kData, kUser, 0700}}, Share(kUser, 0775, true)), true, kUser, std::nullopt},
        SafetyCase{"users_own_group_does_not_excuse_others",
                   On({{kData, kUser, 0700}}, Share(kUser, 0777, true)), true, kUser,
                   "上位のフォルダー /home/u/.local/share はほかのユーザーも書き込めます "
                   "(アクセス権 0777)"},
        SafetyCase{"own_folder_the_users_own_group_may_write",
                   On({{kData, kUser, 0770, true}}, Share(kUser, 0755)), true, kUser,
                   "ほかのユーザーも書き込めるフォルダーです (アクセス権 0770)"},
        SafetyCase{"own_under_a_share_another_group_may_write",
                   On({{kData, kUser, 0700}}, Share(kUser, 0775)), true, kUser,
                   "上位のフォルダー /home/u/.local/share はほかのユーザーも書き込めます "
                   "(アクセス権 0775)"},
        // Not there yet: the chain starts at the nearest folder above it, which the folder
        // will be created in.
        SafetyCase{"missing_under_own_share", Share(kUser, 0755), false, kUser, std::nullopt},
        SafetyCase{"missing_directly_in_sticky_tmp", kTmp, false, kUser, std::nullopt},
        SafetyCase{"missing_under_a_share_open_to_all", Share(kUser, 0777), false, kUser,
                   "上位のフォルダー /home/u/.local/share はほかのユーザーも書き込めます "
                   "(アクセス権 0777)"},
        SafetyCase{"missing_under_another_users_share", Share(kOther, 0755), false, kUser,
                   "上位のフォルダー /home/u/.local/share はほかのユーザー (ID 1001) のものです"}),
    test_support::RowName());

// The marker the Windows setup writes beside the program it installs makes a folder the user
// may write an installed copy's, as the system's own files tell it.
TEST(DataFilePathsFindTest, TheSetupsMarkerMakesAWritableFolderInstalled) {
    // Only the folder's state matters here: the executable's path is handed over as text and the
    // test never creates that file.
    test_support::TempDir dir;
    const std::string executable = dir.File("tolvek.exe");
    // Has to come before the marker is written. It shows that the folder counts as portable
    // without it; otherwise a true value afterwards would prove nothing about the marker.
    ASSERT_FALSE(DataFilePaths::Find(executable).userFolder) << "a writable folder is portable";

    // Must succeed before the second look, since a marker that failed to be written would show up
    // as a wrong decision instead of a failed set-up.
    ASSERT_TRUE(test_support::WriteBytes(dir.Path() / std::string(kInstalledMarker), "setup\r\n"));
    const DataFilePaths paths = DataFilePaths::Find(executable);

    EXPECT_TRUE(paths.userFolder);
    // The exact folder is not spelled out because it depends on the environment of whoever runs
    // the test; it is enough that it isn't the one beside the program.
    EXPECT_NE(paths.folder, DataFilePaths::Beside(executable).folder);
}

#ifndef _WIN32
// The rule applied to folders as this system tells them.
class DataFolderRefusalTest : public ::testing::Test {
protected:
    // Creates a folder with exactly the given mode and returns its path. It returns a value, so it
    // can't use the ASSERT macros, which need a void function; a failure here is recorded and the
    // test goes on.
    std::string Folder(const char* name, mode_t mode) const {
        const std::string path = dir_.File(name);
        EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
        // mkdir cuts its mode by the umask: with 022, a request for 0777 would give 0755 and
        // nobody else could write. chmod ignores the umask.
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    }
    // Built anew for each test, so names such as "open" can be used again without clashing.
    test_support::TempDir dir_;
};

TEST_F(DataFolderRefusalTest, RefusesAFolderOthersMayWriteAndNamesIt) {
    // Closes the parent folder first, so that a refusal can come only from the folder made below,
    // whatever mode the temporary directory started with.
    ASSERT_EQ(::chmod(dir_.Path().c_str(), 0700), 0);
    const std::string open = Folder("open", 0777);
    const std::optional<FileError> refusal = DataFolderRefusal(open);
    ASSERT_TRUE(refusal.has_value());
    // Checks the whole text a user would see: a first line saying which data folder can't be used,
    // then the path with the reason. The path is the one passed in.
    EXPECT_EQ(refusal->Report(),
              "データのフォルダー " + open + " は使えません\n" + open +
                  ": ほかのユーザーも書き込めるフォルダーです (アクセス権 0777)");
    // The counterpart: the same parent and another mode. If the parent were the cause, this folder
    // would be refused too.
    EXPECT_FALSE(DataFolderRefusal(Folder("closed", 0700)).has_value());
}

TEST_F(DataFolderRefusalTest, JudgesAMissingFolderByTheFoldersItWillBeCreatedIn) {
    ASSERT_EQ(::chmod(dir_.Path().c_str(), 0700), 0);
    // None of a, b and tolvek exists, so the search climbs to the temporary directory, which is
    // closed to others, and nothing is refused.
    EXPECT_FALSE(DataFolderRefusal(dir_.File("a/b/tolvek")).has_value());
    const std::string open = Folder("open", 0777);
    const std::optional<FileError> refusal = DataFolderRefusal(open + "/a/tolvek");
    ASSERT_TRUE(refusal.has_value());
    // The reason names the folder by its resolved path, so the expected text has to be resolved as
    // well. Otherwise the test would fail wherever the temporary directory is reached through a
    // link.
    EXPECT_EQ(refusal->reason(), "上位のフォルダー " + std::filesystem::canonical(open).string() +
                                     " はほかのユーザーも書き込めます (アクセス権 0777)");
}

TEST_F(DataFolderRefusalTest, FollowsALinkToTheFolderItNames) {
    ASSERT_EQ(::chmod(dir_.Path().c_str(), 0700), 0);
    const std::string open = Folder("open", 0777);
    const std::string link = dir_.File("link");
    // The link itself lies in a folder closed to others, so only the mode 0777 of its target can
    // bring about the refusal.
    ASSERT_EQ(::symlink(open.c_str(), link.c_str()), 0);
    EXPECT_TRUE(DataFolderRefusal(link).has_value());
}

TEST_F(DataFolderRefusalTest, TheUsersOwnGroupMayWriteAFolderAboveItAndNoOtherGroupMay) {
    // Uses the effective user, the one whose rights count when files are created.
    const passwd* account = ::getpwuid(::geteuid());
    const group* own = account ? ::getgrgid(account->pw_gid) : nullptr;
    // The null check must stay first: `own` is null when either lookup fails, so `account` is read
    // only when it was found. A group counts as the user's own here when it is the primary group
    // and bears the user's name. It must also be the effective group, since new folders normally
    // get that one.
    if (own == nullptr || std::string(own->gr_name) != account->pw_name ||
        ::getegid() != own->gr_gid) {
        GTEST_SKIP() << "this user has no group of their own";
    }
    ASSERT_EQ(::chmod(dir_.Path().c_str(), 0700), 0);
    // Group-writable without the sticky bit, so only the exception for the user's own group can
    // let it pass.
    const std::string shared = Folder("shared", 0775);
    ASSERT_EQ(::mkdir((shared + "/tolvek").c_str(), 0700), 0);
    const std::optional<FileError> allowed = DataFolderRefusal(shared + "/tolvek");
    // The message after << is evaluated only when the expectation fails, which is when `allowed`
    // holds an error to report.
    EXPECT_FALSE(allowed.has_value()) << allowed->Report();
    if (::geteuid() != 0) {
        return;  // only root may give the folder to another group
    }
    // An ID of -1 leaves the owner as it is. Only the group changes and the mode stays 0775, so
    // the different answer below can come only from the group.
    ASSERT_EQ(::chown(shared.c_str(), static_cast<uid_t>(-1), 65534), 0);
    const std::optional<FileError> refusal = DataFolderRefusal(shared + "/tolvek");
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->reason(), "上位のフォルダー " + std::filesystem::canonical(shared).string() +
                                     " はほかのユーザーも書き込めます (アクセス権 0775)");
}

// The link lies outside the program folders by its text, so true for it proves that the target is
// compared and not the name. A path that doesn't exist counts as outside and is no error.
TEST(IsInProgramsFolderTest, ResolvesLinksBeforeComparing) {
    const test_support::TempDir dir;
    const std::string link = dir.File("bin");
    ASSERT_EQ(::symlink("/usr/bin", link.c_str()), 0);
    EXPECT_TRUE(IsInProgramsFolder(link));
    EXPECT_TRUE(IsInProgramsFolder("/usr/bin"));
    EXPECT_FALSE(IsInProgramsFolder(dir.Path().string()));
    EXPECT_FALSE(IsInProgramsFolder(dir.File("missing")));
}
#endif

}  // namespace
}  // namespace tolvek
