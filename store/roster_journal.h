#pragma once
// The recovery journal: every change a session makes to the roster, written and flushed to
// disk before the window shows it, so that a crash, a killed program or a power cut loses none
// of the players stored, removed or overwritten since the window opened. The roster file
// itself is still written only by the close; the next start applies a journal left behind by a
// program that ended without its close, as that close would have.
//
// The journal is a text file beside the roster. After a header line, each change is one entry:
//
//   kind SP length SP length SP checksum ":" line replacement CR LF
//
// where kind is "store", "remove", "replace" or "insert", the two lengths (decimal) are those of
// the line and of the replacement (empty but for "replace"; for "insert", the line's position
// in the roster, in decimal, written as a length is), and the checksum (eight hexadecimal
// digits) is the CRC-32 of everything in the entry before it and of the two texts. An entry cut
// short or holding stray bytes is never taken for a change.
//
// One more kind, "taken", changes nothing: its line names another journal (the text after
// ".journal-" in its name) whose changes this one holds, because the program that wrote this
// one took them over at its start. That journal is never applied again, even when a crash left
// its name behind.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/roster_changes.h"

namespace tolvek {

// The journal's first line.
inline constexpr std::string_view kJournalHeader = "Tolvek roster journal 1\r\n";

// What a damaged journal leaves for the user, visible beside the roster:
// "tolvek.txt.damaged-journal-<the journal's digits>".
inline constexpr std::string_view kDamagedJournalSuffix = ".damaged-journal-";

// The entries for the changes from `first` on, in order.
std::string JournalEntries(const RosterChanges& changes, std::size_t first = 0);
// The same, written at the end of `out`.
void AppendJournalEntries(std::string& out, const RosterChanges& changes, std::size_t first = 0);

// The entries that say this journal holds the changes of the journals named `taken`.
std::string JournalTakenEntries(std::span<const std::string> taken);

struct JournalContents {
    RosterChanges changes;           // every whole entry before any damage, in order
    std::vector<std::string> taken;  // the journals whose changes this one holds
    // Where the first byte that is not part of a whole entry stands; the journal's size when
    // every byte is.
    std::size_t wholeUpTo = 0;
};

JournalContents ReadJournal(std::string_view bytes);

// The CRC-32 (as zlib computes it) of `bytes`, continuing from `crc`.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace tolvek
