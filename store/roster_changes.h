#pragma once
// The log of the changes made to the roster while the window is open: what a save carries over
// to a file changed meanwhile and what the recovery journal keeps (their replay is in
// roster_edits.h).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvek {

// One change to the roster, as the session made it.
struct RosterChange {
    enum class Kind {
        Store,    // `line` was added at the end
        Remove,   // the line `line` was removed
        Replace,  // the line `line` became `replacement`
        Insert,   // `line` was put in at position `at`, the lines from there on moving down
    };
    Kind kind = Kind::Store;
    std::string line;
    std::string replacement;  // for Replace only
    std::size_t at = 0;       // for Insert only
    friend bool operator==(const RosterChange&, const RosterChange&) = default;
};

// A change as a log holds it: views into the log, valid until the log changes.
struct RosterChangeView {
    RosterChange::Kind kind = RosterChange::Kind::Store;
    std::string_view line;
    std::string_view replacement;
    std::size_t at = 0;
};

// Changes in the order they were made, their texts one after another in one buffer, so that an
// import that makes a million changes makes no million strings.
class RosterChanges {
public:
    RosterChanges() = default;
    RosterChanges(std::initializer_list<RosterChange> changes);
    explicit RosterChanges(std::span<const RosterChange> changes);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    RosterChangeView operator[](std::size_t index) const;

    void Add(RosterChange::Kind kind, std::string_view line, std::string_view replacement = {});
    void AddInsert(std::string_view line, std::size_t at);
    // Makes room for `count` more changes of `bytes` bytes of text together.
    void Reserve(std::size_t count, std::size_t bytes);
    void Clear();

    // Every change, as a change of its own.
    std::vector<RosterChange> Copies() const;

private:
    struct Entry {
        std::uint64_t line;         // where the line begins in text_
        std::uint64_t replacement;  // where the replacement begins; it ends where the next
                                    // entry begins
        std::uint64_t at;           // an insert's position
        RosterChange::Kind kind;
    };
    std::size_t End(std::size_t index) const;

    std::string text_;
    std::vector<Entry> entries_;
};

}  // namespace tolvek
