#pragma once
// The player roster: one player per line, "name=code meet power run defense", in file order.
// Lines of any other form are kept as they are and written back unchanged.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_io.h"
#include "common/string_list.h"
#include "store/line_buffer.h"
#include "store/name_index.h"
#include "store/player_line.h"
#include "store/roster_changes.h"

namespace tolvek {

// The three players a new roster starts with.
TStringList BuiltInRoster();

class Roster;

// A read-only view of the roster's lines, in order.
class RosterLines {
public:
    explicit RosterLines(const Roster& roster) : roster_(&roster) {}
    std::size_t Count() const;
    bool Empty() const { return Count() == 0; }
    std::string_view operator[](std::size_t index) const;
    // A copy of every line, for comparing whole rosters.
    std::vector<std::string> Lines() const;

private:
    const Roster* roster_;
};

// The roster list, kept so that a very large roster costs little more than its file: the lines
// read from the file stay in one buffer, in the file's own form (each line followed by CR LF),
// so that saving writes that buffer as it is; the lines added since have a buffer of their own,
// so that storing one player does not copy the whole roster. A hash table from the text before
// each line's first "=" to the first line that begins so keeps the lookup by name fast.
class Roster {
public:
    // Replaces the lines with those of `text`, split as text lists split a file. The lines end
    // at a NUL byte; the bytes from there on are kept, unread, for Text().
    void Load(std::string text);
    void Assign(const TStringList& lines);
    // Throws FileError when the file cannot be read; the roster is then left unchanged.
    // `stamp`, when given, receives the stamp of the file that was read.
    void LoadFromFile(const std::string& path, FileStamp* stamp = nullptr);
    // Writes Text() over the file, atomically. Throws FileError on failure.
    void SaveToFile(const std::string& path) const;

    std::size_t Count() const { return loaded_.Count() + added_.Count(); }
    std::string_view Line(std::size_t index) const;
    RosterLines Lines() const { return RosterLines(*this); }
    // Every line followed by CR LF, the last one too, then the bytes a load could not read
    // past: added players go before the NUL byte, where the next load reads them, and what
    // followed it is kept byte for byte.
    std::string Text() const;

    // The size of the lines' text, each with its CR LF.
    std::size_t TextSize() const { return loaded_.Text().size() + added_.Text().size(); }

    // True when the loaded text held a NUL byte: the lines end there.
    bool HasUnreadRest() const { return !unread_.empty(); }

    // Index of the first line that begins with `name` followed by "=".
    std::optional<std::size_t> Find(std::string_view name) const;

    // Appends a line. Returns its index.
    std::size_t Append(std::string_view line);
    // Appends `lines` in order, as one Append() after another would, but grows the buffers and
    // the name index once and indexes the names in batches: an import of a million players.
    // Returns the index of the first.
    std::size_t AppendAll(std::span<const std::string_view> lines);

    // Puts `line` in at `index` (at most Count()); the lines from there on move down by one.
    void Insert(std::size_t index, std::string_view line);
    // Puts each line in at its `index`, as one Insert() after another in ascending order would
    // (each index is the line's place once all are in), in one pass over the roster. The
    // indices must ascend strictly; throws std::invalid_argument otherwise.
    struct Insertion {
        std::size_t index;
        std::string_view line;
    };
    void InsertAll(std::span<const Insertion> insertions);

    // Removes a line; the lines after it move up by one.
    void Remove(std::size_t index);
    // Removes the lines `indices`, in any order, as one Remove() after another from the last
    // line up would, in one pass over the roster. Each line may be named once; throws
    // std::invalid_argument otherwise.
    void RemoveAll(std::span<const std::size_t> indices);
    // The same, but the changes record the removals in the order `indices` gives them (each an
    // index into the roster as it is before any of them): a replay of many removals, whose log
    // must read as the removals did.
    void RemoveAllInOrder(std::span<const std::size_t> indices);
    // Gives a line new text (one line: no line break, no NUL byte).
    void Replace(std::size_t index, std::string_view line);
    // Gives each line `index` of `replacements` its new `line`, as one Replace() after another
    // would, in one pass over the roster. Each line may be named once; throws
    // std::invalid_argument otherwise.
    struct Replacement {
        std::size_t index;
        std::string_view line;
    };
    void ReplaceAll(std::span<const Replacement> replacements);

    // Every append, removal and replacement since the last load or ForgetChanges(), in order:
    // what a save must carry over to a file that changed meanwhile, and what the recovery
    // journal keeps.
    const RosterChanges& Changes() const { return changes_; }
    // Once the file holds the changes, a later merge must not apply them again.
    void ForgetChanges() { changes_.Clear(); }

private:
    void ReserveAppends(std::size_t count, std::size_t bytes);
    // The name index's key of a line: the text before its first "=" byte (empty for none).
    std::string_view IndexKey(std::size_t line) const;
    void Index(std::size_t line);
    // Builds the index again, with room for `lines` names.
    void Rehash(std::size_t lines);
    std::optional<std::size_t> Scan(std::string_view name) const;

    // The lines before and after those the last load read, and the index of a line in its
    // buffer.
    LineBuffer& BufferOf(std::size_t& index);

    LineBuffer loaded_;   // the lines the last load read
    LineBuffer added_;    // the lines appended since
    std::string unread_;  // the loaded text from its first NUL byte on
    RosterChanges changes_;
    NameIndex index_;  // from each line's IndexKey to the first line that has it
};

inline std::size_t RosterLines::Count() const {
    return roster_->Count();
}
inline std::string_view RosterLines::operator[](std::size_t index) const {
    return roster_->Line(index);
}

}  // namespace tolvek
