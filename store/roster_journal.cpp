#include "store/roster_journal.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

namespace tolvek {
namespace {

using Kind = RosterChange::Kind;

constexpr std::pair<Kind, std::string_view> kKindNames[] = {
    {Kind::Store, "store"},
    {Kind::Remove, "remove"},
    {Kind::Replace, "replace"},
    {Kind::Insert, "insert"}};
// The entry that names a journal taken over, not a change.
constexpr std::string_view kTakenName = "taken";

// One entry as it stands in the journal: a change, or (no kind) a journal taken over.
struct Entry {
    std::optional<Kind> kind;
    std::string_view line;
    std::string_view replacement;  // an insert's position, in decimal
};

std::string_view NameOf(Kind kind) {
    for (const auto& [known, name] : kKindNames) {
        if (known == kind) {
            return name;
        }
    }
    return {};
}

std::optional<Kind> KindNamed(std::string_view name) {
    for (const auto& [kind, text] : kKindNames) {
        if (text == name) {
            return kind;
        }
    }
    return std::nullopt;
}

// Eight tables, so that the checksum takes eight bytes a step: an import journals tens of
// megabytes at once. Table 0 is the usual byte table; table k carries a byte k places further.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
    CrcTables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        tables[0][i] = c;
    }
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t previous = tables[k - 1][i];
            tables[k][i] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

constexpr CrcTables kCrcTables = MakeCrcTables();

// Four bytes as a little-endian number, whatever the machine's own order.
std::uint32_t LittleEndian32(const char* bytes) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

void AppendHex8(std::string& out, std::uint32_t value) {
    char digits[8];
    for (int i = 7; i >= 0; --i) {
        digits[i] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    }
    out.append(digits, sizeof digits);
}

void AppendDecimal(std::string& out, std::size_t value) {
    char digits[20];
    const std::to_chars_result written = std::to_chars(std::begin(digits), std::end(digits), value);
    out.append(digits, static_cast<std::size_t>(written.ptr - digits));
}

// Reads one field ended by `end`, moving `at` past the end: a length in decimal without
// leading zeros, or a checksum in exactly eight lower-case hexadecimal digits. Only the form
// the writer gives is taken; any other is damage.
template <typename Number>
std::optional<Number> Field(std::string_view bytes, std::size_t& at, char end, int base) {
    const std::size_t stop = bytes.find(end, at);
    // An honest field is short; a longer one is damage, not a length to trust.
    if (stop == std::string_view::npos || stop == at || stop - at > 20) {
        return std::nullopt;
    }
    const std::string_view digits = bytes.substr(at, stop - at);
    if (base == 16 ? digits.size() != 8 ||
                         digits.find_first_not_of("0123456789abcdef") != std::string_view::npos
                   : digits.size() > 1 && digits[0] == '0') {
        return std::nullopt;
    }
    Number value{};
    const auto [last, error] = std::from_chars(bytes.data() + at, bytes.data() + stop, value, base);
    if (error != std::errc() || last != bytes.data() + stop) {
        return std::nullopt;
    }
    at = stop + 1;
    return value;
}

// An insert's position, written as a length is: decimal, without leading zeros.
std::optional<std::size_t> PositionIn(std::string_view digits) {
    std::size_t at = 0;
    const std::string text = std::string(digits) + ':';
    return Field<std::size_t>(text, at, ':', 10);
}

// The entry that begins at `at`, moving `at` past it; none when the bytes there are not one.
std::optional<Entry> EntryAt(std::string_view bytes, std::size_t& at) {
    std::size_t p = at;
    const std::size_t blank = bytes.find(' ', p);
    if (blank == std::string_view::npos || blank - p > 7) {
        return std::nullopt;
    }
    const std::string_view kindName = bytes.substr(p, blank - p);
    const std::optional<Kind> kind = KindNamed(kindName);
    const bool taken = kindName == kTakenName;
    p = blank + 1;
    const auto lineSize = Field<std::size_t>(bytes, p, ' ', 10);
    const auto replacementSize = Field<std::size_t>(bytes, p, ' ', 10);
    const std::size_t checked = p;  // the checksum covers what comes before it
    const auto crc = Field<std::uint32_t>(bytes, p, ':', 16);
    if ((!kind && !taken) || !lineSize || !replacementSize || !crc || bytes.size() - p < 2 ||
        *lineSize > bytes.size() - p - 2 || *replacementSize > bytes.size() - p - 2 - *lineSize) {
        return std::nullopt;
    }
    const std::string_view line = bytes.substr(p, *lineSize);
    const std::string_view replacement = bytes.substr(p + *lineSize, *replacementSize);
    const std::size_t end = p + *lineSize + *replacementSize;
    if (bytes.substr(end, 2) != "\r\n" ||
        Crc32(replacement, Crc32(line, Crc32(bytes.substr(at, checked - at)))) != *crc ||
        (kind != Kind::Replace && kind != Kind::Insert && !replacement.empty()) ||
        (kind == Kind::Insert && !PositionIn(replacement))) {
        return std::nullopt;
    }
    at = end + 2;
    return Entry{kind, line, replacement};
}

// Appends one entry of `kindName` with its two texts.
void AppendEntry(std::string& entries, std::string_view kindName, std::string_view line,
                 std::string_view replacement) {
    const std::size_t headAt = entries.size();
    entries.append(kindName).append(1, ' ');
    AppendDecimal(entries, line.size());
    entries.append(1, ' ');
    AppendDecimal(entries, replacement.size());
    entries.append(1, ' ');
    const std::string_view head = std::string_view(entries).substr(headAt);
    const std::uint32_t crc = Crc32(replacement, Crc32(line, Crc32(head)));
    AppendHex8(entries, crc);
    entries.append(1, ':');
    entries.append(line).append(replacement).append("\r\n");
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
    crc = ~crc;
    const auto& t = kCrcTables;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        const std::uint32_t low = LittleEndian32(bytes.data() + i) ^ crc;
        const std::uint32_t high = LittleEndian32(bytes.data() + i + 4);
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^
              t[4][low >> 24] ^ t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^
              t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
    }
    for (; i < bytes.size(); ++i) {
        crc = t[0][(crc ^ static_cast<unsigned char>(bytes[i])) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

std::string JournalEntries(const RosterChanges& changes, std::size_t first) {
    std::string entries;
    AppendJournalEntries(entries, changes, first);
    return entries;
}

void AppendJournalEntries(std::string& out, const RosterChanges& changes, std::size_t first) {
    // Every entry built in place: an import journals a million changes at once.
    std::size_t size = 0;
    for (std::size_t i = first; i < changes.size(); ++i) {
        size += changes[i].line.size() + changes[i].replacement.size() + 48;
    }
    out.reserve(out.size() + size);
    for (std::size_t i = first; i < changes.size(); ++i) {
        const RosterChangeView change = changes[i];
        if (change.kind == Kind::Insert) {
            std::string position;
            AppendDecimal(position, change.at);
            AppendEntry(out, NameOf(change.kind), change.line, position);
        } else {
            AppendEntry(out, NameOf(change.kind), change.line, change.replacement);
        }
    }
}

std::string JournalTakenEntries(std::span<const std::string> taken) {
    std::string entries;
    for (const std::string& journal : taken) {
        AppendEntry(entries, kTakenName, journal, {});
    }
    return entries;
}

JournalContents ReadJournal(std::string_view bytes) {
    JournalContents contents;
    if (!bytes.starts_with(kJournalHeader)) {
        return contents;
    }
    // The texts take less room than the entries that hold them: one allocation for them all.
    contents.changes.Reserve(0, bytes.size());
    std::size_t at = kJournalHeader.size();
    while (at < bytes.size()) {
        const std::optional<Entry> entry = EntryAt(bytes, at);
        if (!entry) {
            break;
        }
        if (entry->kind == Kind::Insert) {
            contents.changes.AddInsert(entry->line, *PositionIn(entry->replacement));
        } else if (entry->kind) {
            contents.changes.Add(*entry->kind, entry->line, entry->replacement);
        } else {
            contents.taken.emplace_back(entry->line);
        }
    }
    contents.wholeUpTo = at;
    return contents;
}

}  // namespace tolvek
