/*
 * Keeps each change as offsets into one shared string, so an entry's end is known only from the
 * entry after it. Reading by index turns the offsets back into views, and Copies turns those into
 * strings that outlive the log.
 */
#include "store/roster_changes.h"

namespace tolvek {

RosterChanges::RosterChanges(std::initializer_list<RosterChange> changes)
    : RosterChanges(std::span(changes.begin(), changes.end())) {}

RosterChanges::RosterChanges(std::span<const RosterChange> changes) {
    for (const RosterChange& change : changes) {
        // Add stores position 0, so an insert must go through AddInsert to keep its place.
        if (change.kind == RosterChange::Kind::Insert) {
            AddInsert(change.line, change.at);
        } else {
            Add(change.kind, change.line, change.replacement);
        }
    }
}

RosterChangeView RosterChanges::operator[](std::size_t index) const {
    const Entry& entry = entries_[index];
    const std::string_view text = text_;
    // With line "ab" at 10 and replacement "xyz" at 12, the next entry begins at 15: lengths 2 and
    // 3.
    return {entry.kind, text.substr(entry.line, entry.replacement - entry.line),
            text.substr(entry.replacement, End(index) - entry.replacement),
            static_cast<std::size_t>(entry.at)};
}

std::size_t RosterChanges::End(std::size_t index) const {
    return index + 1 < entries_.size() ? entries_[index + 1].line : text_.size();
}

void RosterChanges::Add(RosterChange::Kind kind, std::string_view line,
                        std::string_view replacement) {
    // The offsets are measured from the text's old end, so the entry is pushed before the text
    // grows.
    entries_.push_back({text_.size(), text_.size() + line.size(), 0, kind});
    text_.append(line).append(replacement);
}

void RosterChanges::AddInsert(std::string_view line, std::size_t at) {
    // The replacement begins where the line ends, so it reads back empty.
    entries_.push_back({text_.size(), text_.size() + line.size(), at, RosterChange::Kind::Insert});
    text_.append(line);
}

void RosterChanges::Reserve(std::size_t count, std::size_t bytes) {
    entries_.reserve(entries_.size() + count);
    text_.reserve(text_.size() + bytes);
}

void RosterChanges::Clear() {
    entries_.clear();
    text_.clear();
}

std::vector<RosterChange> RosterChanges::Copies() const {
    std::vector<RosterChange> copies;
    for (std::size_t i = 0; i < size(); ++i) {
        const RosterChangeView change = (*this)[i];
        copies.push_back({change.kind, std::string(change.line), std::string(change.replacement),
                          change.at});
    }
    return copies;
}

}  // namespace tolvek
