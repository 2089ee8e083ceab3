#pragma once
// Players as CSV, for spreadsheets: a header line 名前,タイプ,ミ,パ,走,守, then one player per
// record, quoted as RFC 4180 quotes (a field holding a comma, a quote or a line break is put in
// quotes, a quote in it doubled), each record ended by CR LF. A file is written in UTF-8 with a
// byte-order mark, which a Japanese spreadsheet opens correctly by double-click, or in
// Shift-JIS (CP932, as the roster file); a file read is taken as UTF-8 when it begins with the
// mark or is valid UTF-8, and as Shift-JIS otherwise.
//
// A spreadsheet runs a field that begins with "=", "+", "-", "@", a tab or a CR as a formula.
// Such a field is written after a quote ('), which the spreadsheet shows as text, and so is a
// field that begins with quotes and then one of those; reading takes exactly one quote off such
// a field, so that every field comes back as it was written. An ability that reads as an
// integer ("-5" of a hand-edited line) is written as it is, for the spreadsheet to see a number.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvek {

enum class CsvEncoding { Utf8WithBom, ShiftJis };

// The five player types' names (CP932), by type index: the タイプ column holds them.
using PlayerTypeNames = std::array<std::string_view, 5>;

// The header line's six fields, in CP932.
std::vector<std::string> CsvHeader();

// The CSV of the player lines `lines`, in their order. The type is written as its name; a
// hand-edited line's type and abilities are written as the line holds them.
std::string PlayersCsv(std::span<const std::string_view> lines, const PlayerTypeNames& types,
                       CsvEncoding encoding);

// Splits CSV text into records of fields. `lines` receives, for each record, the number of the
// line it begins on (from 1). A quote left open swallows the rest of the text; `openQuoteAt`
// then receives the line it was opened on.
std::vector<std::vector<std::string>> SplitCsv(std::string_view text,
                                               std::vector<std::size_t>* lines = nullptr,
                                               std::optional<std::size_t>* openQuoteAt = nullptr);
// The record as a CSV line, without its line end.
std::string CsvRecord(std::span<const std::string> fields);

// Why a record of a file read cannot become a player.
enum class CsvProblemKind {
    NoHeader,    // the first line is not the header: nothing is read
    Utf16,       // the file is UTF-16 text: nothing is read
    FieldCount,  // not six fields (`count`)
    EmptyName,
    NameTooLong,      // longer than kMaxNameBytes in Shift-JIS
    NameWithEquals,   // a roster line's name ends at its first "="
    NameNotShiftJis,  // the name holds a character that Shift-JIS cannot hold, or ends inside one
    ByteOrderMark,    // field `column` holds a UTF-8 byte-order mark (files joined together)
    UnknownType,      // neither 1-5 nor a type's name
    NotANumber,       // ability `column` (2-5) does not read as an integer
    Negative,         // ability `column` is below 0
    RepeatedName,     // the file names the player already on line `count`
    OpenQuote,        // a quote is never closed
};

struct CsvProblem {
    std::size_t line = 0;  // where the record begins, from 1
    CsvProblemKind kind = CsvProblemKind::FieldCount;
    std::size_t column = 0;
    std::size_t count = 0;
    friend bool operator==(const CsvProblem&, const CsvProblem&) = default;
};

// A record that becomes a player: its roster line, written as storing writes it, and the name
// that line begins with (both CP932).
struct CsvPlayer {
    std::size_t line = 0;  // where the record begins, from 1
    std::string_view name;
    std::string_view playerLine;
    friend bool operator==(const CsvPlayer&, const CsvPlayer&) = default;
};

// The players of a file, in file order. Their lines lie one after another in one buffer, so
// that reading a million players makes no million strings.
class CsvPlayers {
public:
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // A view into this list's buffer: valid until the list changes.
    CsvPlayer operator[](std::size_t index) const;

    void Reserve(std::size_t count, std::size_t bytes);
    // Adds the player of record `line` whose roster line is `playerLine`, its first `nameSize`
    // bytes the name.
    void Add(std::size_t line, std::string_view playerLine, std::size_t nameSize);
    void RemoveLast();
    void Clear();

private:
    struct Entry {
        std::size_t line;
        std::size_t begin;
        std::size_t nameSize;
        std::size_t size;
    };
    std::string lines_;
    std::vector<Entry> entries_;
};

struct CsvImport {
    CsvEncoding encoding = CsvEncoding::Utf8WithBom;
    CsvPlayers players;
    std::vector<CsvProblem> problems;  // in file order
};

// Reads a CSV file's bytes. Nothing in the roster changes here: the caller decides what to
// store once it has seen every problem.
CsvImport ReadPlayersCsv(std::string_view bytes, const PlayerTypeNames& types);

// True when `bytes` is valid UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

}  // namespace tolvek
