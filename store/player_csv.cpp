#include "store/player_csv.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <utility>

#include "common/cp932.h"
#include "common/integer.h"
#include "store/name_index.h"
#include "store/player_list.h"
#include "store/roster.h"

namespace tolvek {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The columns a player line holds: every column but the total.
constexpr std::span<const std::string_view> kHeader(kPlayerColumnHeads, kPlayerColumnCount - 1);
constexpr std::size_t kFieldCount = kHeader.size();

// ",", '"', CR and LF are never the second byte of a CP932 character, so a byte scan of
// either encoding finds them.
bool NeedsQuotes(std::string_view field) {
    return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

// The characters that make a spreadsheet take a field as a formula.
constexpr std::string_view kFormulaStarts = "=+-@\t\r";

// True when `field`, past any quotes it begins with, begins as a formula.
bool BeginsAsFormula(std::string_view field) {
    const std::size_t start = field.find_first_not_of('\'');
    return start != std::string_view::npos &&
           kFormulaStarts.find(field[start]) != std::string_view::npos;
}

// The field as written: one more quote before a field that begins as a formula.
std::string_view Neutralised(std::string_view field, std::string& buffer) {
    if (!BeginsAsFormula(field)) {
        return field;
    }
    buffer.assign(1, '\'').append(field);
    return buffer;
}

// The field as it was before Neutralised().
void TakeOffNeutralisingQuote(std::string& field) {
    if (field.starts_with('\'') && BeginsAsFormula(field)) {
        field.erase(0, 1);
    }
}

// UTF-16 text: it begins with its byte-order mark, or the zero bytes of its ASCII characters
// (commas, digits, line ends) all lie on one side of their pairs. Neither UTF-8 nor Shift-JIS
// text holds a zero byte.
bool LooksLikeUtf16(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        return true;
    }
    const std::string_view head = bytes.substr(0, 4096);
    std::array<std::size_t, 2> zeros{};
    for (std::size_t i = 0; i < head.size(); ++i) {
        zeros[i % 2] += head[i] == '\0' ? 1 : 0;
    }
    return zeros[0] + zeros[1] >= 2 && (zeros[0] == 0 || zeros[1] == 0);
}

void AppendField(std::string& out, std::string_view field) {
    if (!NeedsQuotes(field)) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

std::string TypeField(const std::string& type, const PlayerTypeNames& types) {
    if (const std::optional<int> index = TypeIndexOfCode(type)) {
        return std::string(types[static_cast<std::size_t>(*index)]);
    }
    return type;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A UTF-8 field in CP932; none when it holds a character CP932 cannot hold (which the
// conversion would turn into "?").
std::optional<std::string> ToShiftJis(const std::string& utf8) {
    if (IsAscii(utf8)) {
        return utf8;
    }
    return Utf8ToExactCp932(utf8);
}

std::optional<int> TypeIndexOf(const std::string& field, const PlayerTypeNames& types) {
    if (const std::optional<int> index = TypeIndexOfCode(field)) {
        return index;
    }
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (field == types[i]) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

CsvProblemKind ProblemKindOf(NameProblem problem) {
    switch (problem) {
        case NameProblem::Empty:
            return CsvProblemKind::EmptyName;
        case NameProblem::TooLong:
            return CsvProblemKind::NameTooLong;
        case NameProblem::HoldsEquals:
            return CsvProblemKind::NameWithEquals;
        case NameProblem::CutInCharacter:
            break;
    }
    // A lone first byte at the end would take the "=" after it into its character.
    return CsvProblemKind::NameNotShiftJis;
}

// The problem of a record that is not a player; or none, with the player's roster line in
// `playerLine` and the size of its name in `nameSize`.
std::optional<CsvProblem> ReadRecord(std::span<std::string> fields, std::size_t line, bool utf8,
                                     const PlayerTypeNames& types, std::string& playerLine,
                                     std::size_t& nameSize) {
    if (fields.size() != kFieldCount) {
        return CsvProblem{line, CsvProblemKind::FieldCount, 0, fields.size()};
    }
    for (std::string& field : fields) {
        TakeOffNeutralisingQuote(field);
    }
    if (utf8) {
        for (std::size_t i = 0; i < kFieldCount; ++i) {
            // Said as such: the usual cause is two files joined, the second one's mark included.
            if (fields[i].find(kBom) != std::string::npos) {
                return CsvProblem{line, CsvProblemKind::ByteOrderMark, i, 0};
            }
            std::optional<std::string> cp932 = ToShiftJis(fields[i]);
            if (!cp932) {
                // Only a name can be stored with such a character; any other field is wrong
                // anyway.
                return CsvProblem{line,
                                  i == 0   ? CsvProblemKind::NameNotShiftJis
                                  : i == 1 ? CsvProblemKind::UnknownType
                                           : CsvProblemKind::NotANumber,
                                  i, 0};
            }
            fields[i] = std::move(*cp932);
        }
    }
    // A line break in a name would split the roster line: it becomes a blank, as when storing.
    fields[0] = BlankControlCharacters(std::move(fields[0]));
    const std::string_view name = fields[0];
    if (const std::optional<NameProblem> problem = NewNameProblem(name)) {
        return CsvProblem{line, ProblemKindOf(*problem), 0, 0};
    }
    const std::optional<int> type = TypeIndexOf(fields[1], types);
    if (!type) {
        return CsvProblem{line, CsvProblemKind::UnknownType, 1, 0};
    }
    std::array<std::string_view, 4> abilities;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string& field = fields[2 + i];
        const std::optional<std::int32_t> value = ReadInteger(field);
        if (!value) {
            return CsvProblem{line, CsvProblemKind::NotANumber, 2 + i, 0};
        }
        if (*value < 0) {
            return CsvProblem{line, CsvProblemKind::Negative, 2 + i, 0};
        }
        // Written as typed, as a store writes a box; the blanks a spreadsheet may put before a
        // number would only add blanks between the line's fields.
        abilities[i] = std::string_view(field).substr(field.find_first_not_of(' '));
    }
    playerLine.clear();
    AppendPlayerLine(playerLine, name, *type, abilities[0], abilities[1], abilities[2],
                     abilities[3]);
    nameSize = name.size();
    return std::nullopt;
}

// The names read so far, to find a name the file repeats: an index of the players by name, so
// that a million names need no million strings of their own.
class SeenNames {
public:
    explicit SeenNames(const CsvPlayers& players, std::size_t expected) : players_(players) {
        index_.Reset(expected);
    }

    // The index of the player already read under `name`; none when there is none, and then
    // the player `index` (which has that name) is remembered under it.
    std::optional<std::size_t> FirstOrAdd(std::string_view name, std::size_t index) {
        const auto nameOf = [this](std::size_t player) { return players_[player].name; };
        if (index_.Full()) {
            // Every player before `index` is indexed: each has a name of its own.
            index_.Reset(index + 1);
            index_.AddAll(0, index, nameOf);
        }
        return index_.FirstOrAdd(index, name, NameIndex::HashOf(name), nameOf);
    }

private:
    const CsvPlayers& players_;
    NameIndex index_;
};

}  // namespace

CsvPlayer CsvPlayers::operator[](std::size_t index) const {
    const Entry& entry = entries_[index];
    const std::string_view playerLine = std::string_view(lines_).substr(entry.begin, entry.size);
    return {entry.line, playerLine.substr(0, entry.nameSize), playerLine};
}

void CsvPlayers::Reserve(std::size_t count, std::size_t bytes) {
    entries_.reserve(count);
    lines_.reserve(bytes);
}

void CsvPlayers::Add(std::size_t line, std::string_view playerLine, std::size_t nameSize) {
    entries_.push_back({line, lines_.size(), nameSize, playerLine.size()});
    lines_ += playerLine;
}

void CsvPlayers::RemoveLast() {
    lines_.resize(entries_.back().begin);
    entries_.pop_back();
}

void CsvPlayers::Clear() {
    lines_.clear();
    entries_.clear();
}

std::vector<std::string> CsvHeader() {
    return {kHeader.begin(), kHeader.end()};
}

std::string CsvRecord(std::span<const std::string> fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        AppendField(out, fields[i]);
    }
    return out;
}

std::string PlayersCsv(std::span<const std::string_view> lines, const PlayerTypeNames& types,
                       CsvEncoding encoding) {
    std::string out = CsvRecord(CsvHeader()) + "\r\n";
    out.reserve(lines.size() * 32);
    std::string buffer;
    for (const std::string_view line : lines) {
        const PlayerFields fields = ListedFields(line);
        AppendField(out, Neutralised(fields.name, buffer));
        out += ',';
        AppendField(out, Neutralised(TypeField(fields.type, types), buffer));
        for (const std::string* field :
             {&fields.meet, &fields.power, &fields.run, &fields.defense}) {
            out += ',';
            AppendField(out, ReadInteger(*field) ? *field : Neutralised(*field, buffer));
        }
        out += "\r\n";
    }
    if (encoding == CsvEncoding::ShiftJis) {
        return out;
    }
    return std::string(kBom) + Cp932ToUtf8(out);
}

namespace {

// Reads a CSV text field by field: where it stands, and on which line.
class CsvScanner {
public:
    explicit CsvScanner(std::string_view text) : text_(text) {}

    bool AtEnd() const { return i_ == text_.size(); }
    char Next() const { return text_[i_]; }
    std::size_t Line() const { return line_; }
    void Skip() { ++i_; }

    // A line end is CR LF, a lone LF or a lone CR.
    void SkipLineEnd() {
        if (text_[i_] == '\r' && i_ + 1 < text_.size() && text_[i_ + 1] == '\n') {
            ++i_;
        }
        ++i_;
        ++line_;
    }

    // Appends the text up to the first line end, or the first `stop` (or the end), to `field`.
    // A loop of its own: find_first_of searches the set of stops once per byte.
    void TakeUntil(std::string& field, char stop) {
        std::size_t end = i_;
        while (end < text_.size() && text_[end] != stop && text_[end] != '\r' &&
               text_[end] != '\n') {
            ++end;
        }
        field.append(text_.substr(i_, end - i_));
        i_ = end;
    }

    // Reads a quoted field, standing on its opening quote, up to the quote that is not doubled;
    // false when the text ends first.
    bool TakeQuoted(std::string& field) {
        ++i_;
        while (i_ < text_.size()) {
            TakeUntil(field, '"');
            if (AtEnd()) {
                break;
            }
            if (text_[i_] != '"') {
                const std::size_t from = i_;  // a line end inside the quotes is the field's
                SkipLineEnd();
                field.append(text_.substr(from, i_ - from));
            } else if (i_ + 1 < text_.size() && text_[i_ + 1] == '"') {
                field += '"';
                i_ += 2;
            } else {
                ++i_;
                return true;
            }
        }
        return false;
    }

private:
    std::string_view text_;
    std::size_t i_ = 0;
    std::size_t line_ = 1;
};

// Calls `visit(fields, line)` for each record of `text` in turn, with the line it begins on
// (from 1). The fields' strings are reused from record to record, so that a file of a million
// records does not allocate a million times; `visit` may take their contents.
template <typename Visit>
void ForEachRecord(std::string_view text, std::optional<std::size_t>* openQuoteAt, Visit&& visit) {
    CsvScanner scan(text);
    std::vector<std::string> record(1);
    std::size_t current = 0;  // the field being read
    std::size_t recordLine = 1;
    const auto endRecord = [&] {
        visit(std::span<std::string>(record.data(), current + 1), recordLine);
        current = 0;
        record[0].clear();
    };
    while (!scan.AtEnd()) {
        std::string& field = record[current];
        const char c = scan.Next();
        if (c == '"' && field.empty()) {
            const std::size_t openedOn = scan.Line();
            if (!scan.TakeQuoted(field) && openQuoteAt) {
                *openQuoteAt = openedOn;
            }
        } else if (c == ',') {
            if (++current == record.size()) {
                record.emplace_back();
            } else {
                record[current].clear();
            }
            scan.Skip();
        } else if (c == '\r' || c == '\n') {
            scan.SkipLineEnd();
            endRecord();
            recordLine = scan.Line();
        } else {
            scan.TakeUntil(field, ',');  // a quote inside an unquoted field is its own character
        }
    }
    if (!record[current].empty() || current > 0) {
        endRecord();  // the last record without a line end
    }
}

}  // namespace

std::vector<std::vector<std::string>> SplitCsv(std::string_view text,
                                               std::vector<std::size_t>* lines,
                                               std::optional<std::size_t>* openQuoteAt) {
    std::vector<std::vector<std::string>> records;
    ForEachRecord(text, openQuoteAt, [&](std::span<std::string> fields, std::size_t line) {
        records.emplace_back(fields.begin(), fields.end());
        if (lines) {
            lines->push_back(line);
        }
    });
    return records;
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > bytes.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            return false;
        }
        i += length;
    }
    return true;
}

CsvImport ReadPlayersCsv(std::string_view bytes, const PlayerTypeNames& types) {
    CsvImport result;
    if (LooksLikeUtf16(bytes)) {
        result.problems = {{1, CsvProblemKind::Utf16, 0, 0}};
        return result;
    }
    bool utf8 = true;
    if (bytes.starts_with(kBom)) {
        bytes.remove_prefix(kBom.size());
    } else if (!IsValidUtf8(bytes)) {
        utf8 = false;
        result.encoding = CsvEncoding::ShiftJis;
    }
    // One conversion for the whole file when every character has CP932 bytes; otherwise field
    // by field, to say which rows hold the others.
    // A mark inside the file is found field by field, to say where it is.
    std::optional<std::string> converted;
    if (utf8 && !IsAscii(bytes) && bytes.find(kBom) == std::string_view::npos) {
        converted = Utf8ToExactCp932(bytes);
        if (converted) {
            bytes = *converted;
            utf8 = false;
        }
    }
    const auto lineEnds = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    // No roster line is longer than the record it is written from, once in CP932.
    result.players.Reserve(lineEnds, bytes.size());
    SeenNames seen(result.players, lineEnds);
    std::string playerLine;
    std::optional<std::size_t> openQuote;
    bool header = false;
    bool headerSeen = false;
    ForEachRecord(bytes, &openQuote, [&](std::span<std::string> fields, std::size_t line) {
        if (!headerSeen) {
            headerSeen = true;
            if (utf8) {
                for (std::string& field : fields) {
                    field = ToShiftJis(field).value_or("?");
                }
            }
            header =
                std::equal(fields.begin(), fields.end(), kHeader.begin(), kHeader.end());
            return;
        }
        if (!header || (fields.size() == 1 && fields[0].empty())) {
            return;  // after a wrong header, or an empty line
        }
        // A quote left open swallowed the rest of the file into this record.
        if (openQuote && *openQuote >= line) {
            result.problems.push_back({line, CsvProblemKind::OpenQuote, 0, 0});
            return;
        }
        std::size_t nameSize = 0;
        if (const std::optional<CsvProblem> problem =
                ReadRecord(fields, line, utf8, types, playerLine, nameSize)) {
            result.problems.push_back(*problem);
            return;
        }
        const std::size_t index = result.players.size();
        result.players.Add(line, playerLine, nameSize);
        if (const std::optional<std::size_t> first =
                seen.FirstOrAdd(result.players[index].name, index)) {
            result.players.RemoveLast();
            result.problems.push_back(
                {line, CsvProblemKind::RepeatedName, 0, result.players[*first].line});
        }
    });
    if (!header) {
        result.players.Clear();
        result.problems = {{1, CsvProblemKind::NoHeader, 0, 0}};
    }
    return result;
}

}  // namespace tolvek
