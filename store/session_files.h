#pragma once
// The three data files of one run of the program: what start-up read from each, and what the
// close writes back. A file is never lost to this session's copy of it: a file that could not
// be read is not overwritten, a roster file that changed on disk since it was read is merged
// with this session's changes, and a template file that changed on disk is the newer one and
// is left as it is. Failures are returned for the caller to report; nothing here asks anyone.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/data_files.h"
#include "common/file_error.h"
#include "common/file_io.h"
#include "common/locked_file.h"
#include "common/string_list.h"
#include "store/roster.h"
#include "store/roster_journal.h"
#include "store/window_settings.h"

namespace tolvek {

// The data files, in the order the close writes them.
enum class DataFile { Roster, Settings, Template };

// What the settings file receives at close: the window's position and client size.
struct WindowPlacement {
    std::int32_t left = 0, top = 0, clientWidth = 0, clientHeight = 0;
};

// What start-up reading a file found.
struct LoadReport {
    std::optional<FileError> error;  // the file exists but could not be read
    bool unreadRest = false;         // the file holds a NUL byte: what follows it was not read
};

// What start-up found of the recovery journals that programs ended without their close left
// beside the roster.
struct RecoveryReport {
    std::size_t recovered = 0;             // changes applied to the roster
    std::vector<std::string> keptDamaged;  // where the damaged parts of journals were kept
    // Journals left alone because they are not this user's own, or others may write them (a
    // shared folder): someone else may have put them there.
    std::vector<std::string> untrusted;
    std::optional<FileError> error;        // a journal found could not be read or taken over
    // The roster as it was before the first journal was applied; none when none was.
    std::optional<Roster> before;
};

// What one write at close did.
struct SaveReport {
    std::optional<FileError> error;  // the file could not be written: it stays pending
    bool rosterMerged = false;       // the roster now holds the merged file: list it again
};

class SessionFiles {
public:
    // The files named after `executable`, beside it or in the user's data folder (see
    // DataFilePaths::Find). Without a path (the system could not tell it) no file is read or
    // written, and the built-in roster and template are used.
    explicit SessionFiles(const std::optional<std::string>& executable);
    // The files at `paths`, whatever the system says of the executable's folder.
    SessionFiles(std::string executable, DataFilePaths paths);

    // How long a save waits for another program that is saving the same files.
    static constexpr std::chrono::milliseconds kSaveLockWait{10000};
    void SetSaveLockWait(std::chrono::milliseconds wait) { saveLockWait_ = wait; }

    bool HasFiles() const { return !executable_.empty(); }
    const DataFilePaths& Paths() const { return paths_; }
    const std::string& PathOf(DataFile file) const;

    // --- Start-up, in this order ---

    // A data file named like the executable itself (play.txt, x.ini) would replace the
    // program: it is never read or written, and the error to report is returned. Otherwise the
    // temporary files an interrupted save left beside it are removed, and a file whose last
    // save was killed while it wrote into the file itself gets its old bytes back (see
    // RestoredFrom); an error in doing so is returned.
    std::optional<FileError> Check(DataFile file);
    // Where Check found the old bytes it put back into the file; none when it put back none.
    const std::optional<std::string>& RestoredFrom(DataFile file) const {
        return StateOf(file).restoredFrom;
    }
    // Reads the roster file; the built-in roster when there is none. A file that cannot be read
    // leaves the roster empty.
    LoadReport LoadRoster();
    // Applies the journals of programs that ended without their close (a journal whose program
    // still runs is left alone), as their close would have, and makes their changes this
    // session's, so that this session's close writes them. Call after LoadRoster().
    RecoveryReport RecoverJournals();
    // What the settings file says; none when there is no file to read.
    std::optional<WindowSettings> ReadSettings() const;
    // What the settings file says of another window (the player list), in its own section;
    // none when there is no file to read.
    std::optional<WindowSettings> ReadSettings(const WindowSection& window) const;
    // Writes another window's place into its section of the settings file at once, as the close
    // writes the main window's; the main window's keys and every other line are kept. Throws
    // FileError when the file cannot be written.
    void WriteSettings(const WindowSection& window, const WindowPlacement& placement) const;
    // Reads the template file; `builtIn` when there is none or it cannot be read.
    LoadReport LoadTemplate(std::string_view builtIn);

    // --- The session's data ---

    // Exists from LoadRoster() until Release().
    Roster* RosterList() { return roster_ ? &*roster_ : nullptr; }
    const Roster* RosterList() const { return roster_ ? &*roster_ : nullptr; }
    const TStringList& TemplateList() const { return template_; }

    // Writes the roster's changes made since the last call to this session's journal and
    // flushes them to disk. Call after each change, before the window shows its result. The
    // change stays in the roster when the journal cannot be written; the error says so.
    std::optional<FileError> JournalChanges();
    const std::string& JournalPath() const;

    // True when writing the template over its file would lose what could not be read from it
    // (the whole file, or its part after a NUL byte): the user is asked first.
    bool TemplateWriteLosesUnread() const;
    // True when the template file changed on disk since it was read or last written (another
    // instance, or the user, saved it): writing over it would lose that version.
    bool TemplateChangedOnDisk() const;
    // The template editor's new template, written over its file at once when there is one.
    // Throws FileError when the file cannot be written; the template is then left as it was.
    void ReplaceTemplate(const TStringList& lines);

    // --- The close ---

    // The files still to write, in order. All are pending until the close writes them; a file
    // written, or one that is to be left as it is, is done and a retry does not repeat it.
    std::vector<DataFile> Pending() const;
    // Writes one file (`window` is what the settings file receives). A failed write stays
    // pending and its error is returned.
    SaveReport Save(DataFile file, const WindowPlacement& window);
    // Writes every pending file, in order, under one hold of the save lock: another program
    // holding it is waited for once, and when the wait runs out (or the lock cannot be taken)
    // every pending file fails at once with that one error. Each file's report, in order.
    std::vector<std::pair<DataFile, SaveReport>> SavePending(const WindowPlacement& window);
    // The close was given up and the window stays open: a later close writes every file again.
    void KeepOpen();
    // The user chose to close without saving: the journal goes too.
    void DiscardJournal();
    // The close is over: the roster goes, and so does the journal once the roster file holds
    // its changes. A journal whose changes did not reach the file stays for the next start.
    void Release();

private:
    // What start-up found about one data file.
    struct FileState {
        bool isProgram = false;         // the path names this executable: never read or written
        bool unreadable = false;        // it existed but could not be read at start-up
        std::optional<FileStamp> read;  // the version read or last written; none when none
        bool pending = true;            // the close has yet to write it
        std::optional<std::string> restoredFrom;  // the copy Check put back into it
    };

    FileState& StateOf(DataFile file);
    const FileState& StateOf(DataFile file) const;
    // True when the file is one this session may read or write at all.
    bool Usable(DataFile file) const;
    // True when the file may also be read: its folder is not refused (a refused folder is
    // neither read nor written, and its saves fail with the refusal).
    bool Readable(DataFile file) const;
    // Each throws FileError when its file cannot be written.
    bool SaveRoster();  // true when it merged the file's current lines
    void WriteSettings(const WindowPlacement& window) const;
    void SaveTemplate();
    // Holds every other Tolvek's saves of these files off until it is released.
    ScopedLock LockForSaving(DataFile file) const;
    std::string LockPath() const;
    // Writes one file; the caller holds the save lock. Throws FileError.
    SaveReport SaveLocked(DataFile file, const WindowPlacement& window);
    // Keeps the damaged rest of a journal for the user, in a new file beside the roster named
    // with the journal's mark (its digits; random digits when it has none). Its path.
    std::string KeepDamagedPart(std::string mark, std::string_view rest) const;
    // Creates this session's journal.
    void OpenJournal();
    // The data folder exists before the first file goes into it. Throws FileError when it
    // cannot be created.
    void CreateDataFolder() const;
    // The roster file holds the journal's changes: the journal starts again empty.
    void ForgetJournaledChanges();
    // Takes over one journal left by a program that ended without its close: `bytes` as read,
    // and what they hold.
    void Recover(LockedFile& journal, const std::string& bytes, const JournalContents& contents,
                 RecoveryReport& report);
    // Writes this session's journal anew under a new name, holding `roster`'s changes and
    // naming `taken` (and the journal it replaces) as taken over, and drops the old one. Throws
    // FileError; the journal is then as it was.
    void ReplaceJournal(const Roster& roster, std::vector<std::string> taken);

    std::string executable_;  // empty when the system could not tell
    DataFilePaths paths_;
    FileState rosterFile_, settingsFile_, templateFile_;
    std::optional<Roster> roster_;
    TStringList template_;
    std::chrono::milliseconds saveLockWait_ = kSaveLockWait;
    std::optional<LockedFile> journal_;  // this session's, from its first change on
    std::size_t journaled_ = 0;          // the roster's changes the journal holds
    bool rewriteJournal_ = false;        // the journal is to be written again whole
    // The journals whose changes this session took over at its start: its journal names them,
    // so that a crash that left one behind never has it applied twice.
    std::vector<std::string> taken_;
};

}  // namespace tolvek
