#include "store/session_files.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <set>
#include <span>
#include <utility>

#include "store/ini_file.h"
#include "store/roster_edits.h"
#include "store/roster_journal.h"

namespace tolvek {

namespace {

constexpr DataFile kEveryFile[] = {DataFile::Roster, DataFile::Settings, DataFile::Template};

// The hidden files beside the roster: ".tolvek.txt.lock", which a Tolvek holds while it saves
// one of the three files (and removes afterwards where the system allows), and
// ".tolvek.txt.journal-<16 hexadecimal digits>", one journal for each running Tolvek.
constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kJournalSuffix = ".journal-";

// What names a journal in another journal's "taken" entries: the text after ".journal-".
std::string JournalMark(const std::string& path) {
    const std::size_t at = path.rfind(kJournalSuffix);
    return at == std::string::npos ? std::string() : path.substr(at + kJournalSuffix.size());
}

// A whole journal: the header, the journals it took over, then the changes.
std::string JournalText(std::span<const std::string> taken, const RosterChanges& changes) {
    std::string text = std::string(kJournalHeader) + JournalTakenEntries(taken);
    AppendJournalEntries(text, changes);
    return text;
}

std::string RandomDigits() {
    static std::mt19937_64 generator{std::random_device{}()};
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(generator()));
    return digits;
}

}  // namespace

SessionFiles::SessionFiles(const std::optional<std::string>& executable)
    : executable_(executable.value_or(std::string())),
      paths_(executable ? DataFilePaths::Find(*executable) : DataFilePaths{}) {}

SessionFiles::SessionFiles(std::string executable, DataFilePaths paths)
    : executable_(std::move(executable)), paths_(std::move(paths)) {}

void SessionFiles::CreateDataFolder() const {
    if (paths_.refusal) {
        throw *paths_.refusal;
    }
    // An installed program's folder is made on its first save, not at start-up: a run that
    // saves nothing leaves nothing behind.
    CreateFolder(paths_.folder);
    // Someone else may have made it (or a folder above it) since start-up looked.
    if (paths_.userFolder) {
        if (std::optional<FileError> refusal = DataFolderRefusal(paths_.folder)) {
            throw *refusal;
        }
    }
}

const std::string& SessionFiles::PathOf(DataFile file) const {
    switch (file) {
        case DataFile::Roster:
            return paths_.roster;
        case DataFile::Settings:
            return paths_.settings;
        case DataFile::Template:
            break;
    }
    return paths_.templ;
}

SessionFiles::FileState& SessionFiles::StateOf(DataFile file) {
    return const_cast<FileState&>(std::as_const(*this).StateOf(file));
}

const SessionFiles::FileState& SessionFiles::StateOf(DataFile file) const {
    switch (file) {
        case DataFile::Roster:
            return rosterFile_;
        case DataFile::Settings:
            return settingsFile_;
        case DataFile::Template:
            break;
    }
    return templateFile_;
}

bool SessionFiles::Usable(DataFile file) const {
    return HasFiles() && !StateOf(file).isProgram;
}

bool SessionFiles::Readable(DataFile file) const {
    return Usable(file) && !paths_.refusal;
}

// --- Start-up ---------------------------------------------------------------------------------

std::optional<FileError> SessionFiles::Check(DataFile file) {
    if (!HasFiles()) {
        return std::nullopt;
    }
    const std::string& path = PathOf(file);
    FileState& state = StateOf(file);
    state.isProgram = NameTheSameFile(path, executable_);
    if (state.isProgram) {
        return FileError(FileError::Kind::Open, path, kIsTheProgramItself);
    }
    if (paths_.refusal) {
        return std::nullopt;  // nothing in a refused folder is touched
    }
    RemoveLeftoverTemporaries(path);
    try {
        state.restoredFrom = RestoreInterruptedWrite(path);
    } catch (const FileError& error) {
        return error;
    }
    return std::nullopt;
}

LoadReport SessionFiles::LoadRoster() {
    roster_.emplace();
    if (!Readable(DataFile::Roster) || !RegularFileExists(paths_.roster)) {
        roster_->Assign(BuiltInRoster());
        return {};
    }
    try {
        FileStamp stamp;
        roster_->LoadFromFile(paths_.roster, &stamp);
        rosterFile_.read = stamp;
        return {std::nullopt, roster_->HasUnreadRest()};
    } catch (const FileError& error) {
        // The session goes on with an empty roster; the file is merged at close, not replaced.
        rosterFile_.unreadable = true;
        return {error, false};
    }
}

// --- The recovery journal ---------------------------------------------------------------------

RecoveryReport SessionFiles::RecoverJournals() {
    RecoveryReport report;
    if (!Readable(DataFile::Roster) || !roster_) {
        return report;
    }
    // Every journal left behind is read before any is applied: one may say that it holds
    // another's changes.
    struct LeftBehind {
        LockedFile file;
        std::string bytes;
        JournalContents contents;
    };
    std::vector<LeftBehind> left;
    std::set<std::string> takenOver;
    for (const std::string& path : HiddenFilesBeside(paths_.roster, kJournalSuffix)) {
        // A journal that cannot be locked belongs to a Tolvek that still runs.
        std::optional<LockedFile> journal = LockedFile::TryOpenExisting(path);
        if (!journal) {
            continue;
        }
        if (!journal->IsOwn()) {
            report.untrusted.push_back(path);  // never read: it may say anything
            continue;
        }
        try {
            std::string bytes = journal->ReadAll();
            JournalContents contents = ReadJournal(bytes);
            takenOver.insert(contents.taken.begin(), contents.taken.end());
            left.push_back({std::move(*journal), std::move(bytes), std::move(contents)});
        } catch (const FileError& error) {
            report.error = error;  // the journal stays for a later start
        }
    }
    for (LeftBehind& journal : left) {
        if (takenOver.contains(JournalMark(journal.file.Path()))) {
            // A crash kept its taker from removing it: its changes are in the taker.
            journal.file.RemoveName();
            continue;
        }
        try {
            Recover(journal.file, journal.bytes, journal.contents, report);
        } catch (const FileError& error) {
            report.error = error;  // the journal stays for a later start
        }
    }
    return report;
}

// A journal's changes are taken exactly once, wherever a crash stops this:
// - Before this session's new journal gets its name, the old journal is whole and nothing else
//   holds its changes: the next start takes it again. The new journal's file, left under a
//   temporary name, is removed as a killed save's leftover is.
// - From then on the new journal holds the changes and names the old journal as taken: the
//   next start removes the old one without applying it, whether or not it was removed here.
// The renaming is that one step, and a rename is done whole or not at all. The new journal is
// written and flushed before it is renamed: under its own name at once, a crash could leave
// part of the changes in it (a journal is applied up to its damage) beside the whole old one.
// The roster takes the changes only then: a journal that cannot be written leaves the roster
// and the old journal as they were, for a later start.
void SessionFiles::Recover(LockedFile& journal, const std::string& bytes,
                           const JournalContents& contents, RecoveryReport& report) {
    Roster recovered = *roster_;
    ReplayChanges(recovered, contents.changes);
    // The damaged part is kept before the changes are taken: a crash in between takes the
    // journal again and keeps its damaged part again, and nothing is lost.
    const std::string mark = JournalMark(journal.Path());
    std::optional<std::string> kept;
    if (contents.wholeUpTo < bytes.size()) {
        kept = KeepDamagedPart(mark, std::string_view(bytes).substr(contents.wholeUpTo));
    }
    std::vector<std::string> taken = taken_;
    taken.push_back(mark);
    // Journals that the old one took over stay taken: a crash may have left them too.
    taken.insert(taken.end(), contents.taken.begin(), contents.taken.end());
    ReplaceJournal(recovered, std::move(taken));
    if (!report.before) {
        report.before = std::move(*roster_);
    }
    *roster_ = std::move(recovered);
    journal.RemoveName();
    if (kept) {
        report.keptDamaged.push_back(*kept);
    }
    report.recovered += contents.changes.size();
}

std::string SessionFiles::KeepDamagedPart(std::string mark, std::string_view rest) const {
    // Named after the journal; a name that is taken (by a file, or by a link someone put
    // there) is never written through: another is chosen.
    if (mark.empty()) {
        mark = RandomDigits();
    }
    for (int attempt = 0; attempt < 16; ++attempt, mark = RandomDigits()) {
        const std::string kept = paths_.roster + std::string(kDamagedJournalSuffix) + mark;
        if (WriteNewPrivateFile(kept, rest)) {
            return kept;
        }
    }
    throw FileError(FileError::Kind::Create,
                    paths_.roster + std::string(kDamagedJournalSuffix) + mark,
                    SystemReason(EEXIST));
}

void SessionFiles::ReplaceJournal(const Roster& roster, std::vector<std::string> taken) {
    if (journal_) {
        taken.push_back(JournalMark(journal_->Path()));  // the new one holds all it held
    }
    const std::string digits = RandomDigits();
    const std::string path = HiddenNameBeside(paths_.roster, std::string(kJournalSuffix) + digits);
    std::optional<LockedFile> fresh;
    try {
        // The name of a save's temporary file: a start-up removes it when a crash left it.
        fresh.emplace(
            LockedFile::CreateNew(HiddenNameBeside(paths_.roster, "." + digits + ".tmp")));
        try {
            fresh->Rewrite(JournalText(taken, roster.Changes()));
            fresh->Rename(path);
        } catch (const FileError&) {
            fresh->RemoveName();
            throw;
        }
    } catch (const FileError& error) {
        throw FileError(error.kind(), path, error.reason());  // the journal is what failed
    }
    if (journal_) {
        journal_->RemoveName();
    }
    journal_ = std::move(fresh);
    taken_ = std::move(taken);
    journaled_ = roster.Changes().size();
    rewriteJournal_ = false;
}

std::optional<FileError> SessionFiles::JournalChanges() {
    if (!Usable(DataFile::Roster) || !roster_) {
        return std::nullopt;
    }
    const RosterChanges& changes = roster_->Changes();
    if (journaled_ == changes.size() && !rewriteJournal_) {
        return std::nullopt;
    }
    try {
        if (!journal_) {
            CreateDataFolder();  // the first change may come before any save
            OpenJournal();
        }
        if (rewriteJournal_) {
            // A write that failed may have left half an entry: start the file again whole.
            journal_->Rewrite(JournalText(taken_, changes));
            rewriteJournal_ = false;
        } else {
            journal_->Append(JournalEntries(changes, journaled_));
        }
        journaled_ = changes.size();
        return std::nullopt;
    } catch (const FileError& error) {
        rewriteJournal_ = journal_.has_value();
        return error;
    }
}

void SessionFiles::OpenJournal() {
    journal_.emplace(LockedFile::CreateNew(
        HiddenNameBeside(paths_.roster, std::string(kJournalSuffix) + RandomDigits())));
    rewriteJournal_ = true;  // the header goes with the first entries
}

const std::string& SessionFiles::JournalPath() const {
    static const std::string none;
    return journal_ ? journal_->Path() : none;
}

void SessionFiles::DiscardJournal() {
    if (journal_) {
        journal_->RemoveName();
        journal_.reset();
    }
}

void SessionFiles::Release() {
    if (!rosterFile_.pending) {
        DiscardJournal();  // the roster file holds every change
    }
    journal_.reset();
    roster_.reset();
}

std::optional<WindowSettings> SessionFiles::ReadSettings() const {
    if (!Readable(DataFile::Settings) || !RegularFileExists(paths_.settings)) {
        return std::nullopt;
    }
    return ReadWindowSettings(TIniFile(paths_.settings));
}

std::optional<WindowSettings> SessionFiles::ReadSettings(const WindowSection& window) const {
    if (!Readable(DataFile::Settings) || !RegularFileExists(paths_.settings)) {
        return std::nullopt;
    }
    return ReadWindowSettings(TIniFile(paths_.settings), window);
}

void SessionFiles::WriteSettings(const WindowSection& window,
                                 const WindowPlacement& placement) const {
    if (!Usable(DataFile::Settings)) {
        return;
    }
    const ScopedLock lock = LockForSaving(DataFile::Settings);
    TIniFile ini(paths_.settings);
    WriteWindowSettings(ini, window, placement.left, placement.top, placement.clientWidth,
                        placement.clientHeight);
}

LoadReport SessionFiles::LoadTemplate(std::string_view builtIn) {
    template_.SetText(builtIn);
    if (!Readable(DataFile::Template) || !RegularFileExists(paths_.templ)) {
        return {};
    }
    try {
        FileStamp stamp;
        template_.LoadFromFile(paths_.templ, &stamp);
        templateFile_.read = stamp;
        return {std::nullopt, template_.HasUnreadRest()};
    } catch (const FileError& error) {
        // Reports use the built-in template; the unreadable file is never overwritten.
        templateFile_.unreadable = true;
        return {error, false};
    }
}

// --- The template editor ----------------------------------------------------------------------

bool SessionFiles::TemplateWriteLosesUnread() const {
    return Usable(DataFile::Template) && (templateFile_.unreadable || template_.HasUnreadRest());
}

bool SessionFiles::TemplateChangedOnDisk() const {
    if (!Usable(DataFile::Template)) {
        return false;
    }
    const std::optional<FileStamp> now = StampOf(paths_.templ);
    return now && now != templateFile_.read;
}

void SessionFiles::ReplaceTemplate(const TStringList& lines) {
    if (Usable(DataFile::Template)) {
        const ScopedLock lock = LockForSaving(DataFile::Template);
        lines.SaveToFile(paths_.templ);
        templateFile_.unreadable = false;
        templateFile_.read = StampOf(paths_.templ);
    }
    template_ = lines;
}

// --- The close --------------------------------------------------------------------------------

std::vector<DataFile> SessionFiles::Pending() const {
    std::vector<DataFile> pending;
    for (const DataFile file : kEveryFile) {
        if (StateOf(file).pending) {
            pending.push_back(file);
        }
    }
    return pending;
}

void SessionFiles::KeepOpen() {
    for (const DataFile file : kEveryFile) {
        StateOf(file).pending = true;
    }
}

SaveReport SessionFiles::Save(DataFile file, const WindowPlacement& window) {
    if (!Usable(file)) {  // a file named like the program was reported at start-up
        StateOf(file).pending = false;
        return {};
    }
    try {
        const ScopedLock lock = LockForSaving(file);
        return SaveLocked(file, window);
    } catch (const FileError& error) {
        StateOf(file).pending = true;
        return {error, false};
    }
}

std::vector<std::pair<DataFile, SaveReport>> SessionFiles::SavePending(
    const WindowPlacement& window) {
    std::vector<std::pair<DataFile, SaveReport>> reports;
    const std::vector<DataFile> pending = Pending();
    std::optional<ScopedLock> lock;
    std::optional<FileError> unlocked;
    for (const DataFile file : pending) {
        if (!Usable(file)) {
            reports.emplace_back(file, Save(file, window));
            continue;
        }
        if (!lock && !unlocked) {
            try {
                CreateDataFolder();
                lock.emplace(LockPath(), saveLockWait_, PathOf(file));
            } catch (const FileError& error) {
                unlocked = error;  // the one wait is over: the other files fail with it
            }
        }
        reports.emplace_back(file, unlocked ? SaveReport{unlocked, false} : SaveLocked(file, window));
    }
    return reports;
}

SaveReport SessionFiles::SaveLocked(DataFile file, const WindowPlacement& window) {
    SaveReport report;
    try {
        switch (file) {
            case DataFile::Roster:
                report.rosterMerged = SaveRoster();
                break;
            case DataFile::Settings:
                WriteSettings(window);
                break;
            case DataFile::Template:
                SaveTemplate();
                break;
        }
    } catch (const FileError& error) {
        report.error = error;
    }
    StateOf(file).pending = report.error.has_value();
    return report;
}

ScopedLock SessionFiles::LockForSaving(DataFile file) const {
    // One lock for the three files: a save reads, merges and replaces its file as one step
    // with respect to every other Tolvek's saves of them. It lies in the data folder, which
    // the first save creates.
    CreateDataFolder();
    return ScopedLock(LockPath(), saveLockWait_, PathOf(file));
}

std::string SessionFiles::LockPath() const {
    return HiddenNameBeside(paths_.roster, kLockSuffix);
}

bool SessionFiles::SaveRoster() {
    if (rosterFile_.unreadable && roster_->Changes().empty()) {
        return false;  // nothing new to add; the file stays as it is
    }
    // A file that another instance of the program, or the user, changed since it was read (or
    // that could not be read then) is not overwritten: its current lines come first, with this
    // session's removals and overwrites carried over, then the players stored in this session
    // that it does not hold yet.
    const std::optional<FileStamp> now = StampOf(paths_.roster);
    const bool merge = now && (rosterFile_.unreadable || now != rosterFile_.read);
    if (merge) {
        Roster merged;
        merged.LoadFromFile(paths_.roster);
        MergeSession(merged, *roster_);
        merged.SaveToFile(paths_.roster);
        *roster_ = std::move(merged);
        rosterFile_.unreadable = false;
    } else {
        roster_->SaveToFile(paths_.roster);
    }
    roster_->ForgetChanges();  // the file holds them now
    rosterFile_.read = StampOf(paths_.roster);
    ForgetJournaledChanges();
    return merge;
}

void SessionFiles::ForgetJournaledChanges() {
    journaled_ = 0;
    if (journal_) {
        try {
            // The journals taken over stay named: a crash may have left one behind.
            journal_->Rewrite(JournalText(taken_, RosterChanges()));
        } catch (const FileError&) {
            rewriteJournal_ = true;  // the next change writes the journal whole
        }
    }
}

void SessionFiles::WriteSettings(const WindowPlacement& window) const {
    TIniFile ini(paths_.settings);
    WriteWindowSettings(ini, window.left, window.top, window.clientWidth, window.clientHeight);
}

void SessionFiles::SaveTemplate() {
    if (templateFile_.unreadable) {
        return;  // the file that could not be read keeps its contents
    }
    // The template editor writes the file at once, so the close has nothing newer to add: a
    // file that changed since it was read or written (the user edited it, or another instance
    // wrote it) is the newer one and is left as it is.
    if (TemplateChangedOnDisk()) {
        return;
    }
    template_.SaveToFile(paths_.templ);
    templateFile_.read = StampOf(paths_.templ);
}

}  // namespace tolvek
