// The recovery journal's reader on any bytes: it takes only whole entries, and the entries it
// takes are exactly the bytes it read them from, so that writing them again gives those bytes.
// Replaying them on a roster never fails.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "store/roster.h"
#include "store/roster_edits.h"
#include "store/roster_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Half of the inputs get the header, so that the entries behind it are reached.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size > 0 && data[0] % 2 == 0) {
        bytes = std::string(tolvek::kJournalHeader) + bytes.substr(1);
    }
    const tolvek::JournalContents contents = tolvek::ReadJournal(bytes);
    TOLVEK_FUZZ_CHECK(contents.wholeUpTo <= bytes.size());
    if (contents.wholeUpTo == 0) {
        TOLVEK_FUZZ_CHECK(contents.changes.empty());
        return 0;
    }
    const std::string_view read = std::string_view(bytes).substr(
        tolvek::kJournalHeader.size(), contents.wholeUpTo - tolvek::kJournalHeader.size());
    TOLVEK_FUZZ_CHECK(tolvek::JournalEntries(contents.changes) == read);

    tolvek::Roster roster;
    roster.Load("A=1 1 1 1 1\r\nB=2 2 2 2 2\r\n");
    tolvek::ReplayChanges(roster, contents.changes);
    return 0;
}
