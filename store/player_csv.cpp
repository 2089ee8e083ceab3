#include "store/player_csv.h"

#include <algorithm>
#include <span>
#include <unordered_map>

#include "common/cp932.h"
#include "common/integer.h"
#include "store/player_list.h"
#include "store/roster.h"

namespace tolvek {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// 名前, タイプ, ミ, パ, 走, 守 in CP932.
constexpr std::string_view kHeader[] = {
    "\x96\xBC\x91\x4F", "\x83\x5E\x83\x43\x83\x76", "\x83\x7E", "\x83\x70", "\x91\x96", "\x8E\xE7"};
constexpr std::size_t kFieldCount = std::size(kHeader);

// ",", '"', CR and LF are never the second byte of a CP932 character, so a byte scan of
// either encoding finds them.
bool NeedsQuotes(std::string_view field) {
    return field.find_first_of(",\"\r\n") != std::string_view::npos;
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
    std::string cp932 = Utf8ToCp932(utf8);
    // "?" is never the second byte of a CP932 character.
    if (std::count(cp932.begin(), cp932.end(), '?') != std::count(utf8.begin(), utf8.end(), '?')) {
        return std::nullopt;
    }
    return cp932;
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

// The problem of a record that is not a player, or the player.
std::optional<CsvProblem> ReadRecord(std::span<std::string> fields, bool utf8,
                                     const PlayerTypeNames& types, CsvPlayer& player) {
    const std::size_t line = player.line;
    if (fields.size() != kFieldCount) {
        return CsvProblem{line, CsvProblemKind::FieldCount, 0, fields.size()};
    }
    if (utf8) {
        for (std::size_t i = 0; i < kFieldCount; ++i) {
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
    std::string name = BlankControlCharacters(fields[0]);
    if (name.empty()) {
        return CsvProblem{line, CsvProblemKind::EmptyName, 0, 0};
    }
    if (name.find('=') != std::string::npos) {
        return CsvProblem{line, CsvProblemKind::NameWithEquals, 0, 0};
    }
    const std::optional<int> type = TypeIndexOf(fields[1], types);
    if (!type) {
        return CsvProblem{line, CsvProblemKind::UnknownType, 1, 0};
    }
    std::array<std::string, 4> abilities;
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
        abilities[i] = field.substr(field.find_first_not_of(' '));
    }
    player.playerLine =
        PlayerLine(name, *type, abilities[0], abilities[1], abilities[2], abilities[3]);
    // A name cut inside a character (a lone first byte at its end) would take the "=" after it
    // into that character, and the line would name no player.
    if (DisplayName(player.playerLine) != std::string_view(name)) {
        return CsvProblem{line, CsvProblemKind::NameNotShiftJis, 0, 0};
    }
    player.name = std::move(name);
    return std::nullopt;
}

}  // namespace

std::vector<std::string> CsvHeader() {
    return {std::begin(kHeader), std::end(kHeader)};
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
    for (const std::string_view line : lines) {
        const PlayerFields fields = ListedFields(line);
        AppendField(out, fields.name);
        for (const std::string* field :
             {&fields.type, &fields.meet, &fields.power, &fields.run, &fields.defense}) {
            out += ',';
            AppendField(out, field == &fields.type ? TypeField(fields.type, types) : *field);
        }
        out += "\r\n";
    }
    if (encoding == CsvEncoding::ShiftJis) {
        return out;
    }
    return std::string(kBom) + Cp932ToUtf8(out);
}

namespace {

// Calls `visit(fields, line)` for each record of `text` in turn, with the line it begins on
// (from 1). The fields' strings are reused from record to record, so that a file of a million
// records does not allocate a million times; `visit` may take their contents.
template <typename Visit>
void ForEachRecord(std::string_view text, std::optional<std::size_t>* openQuoteAt, Visit&& visit) {
    std::vector<std::string> record(1);
    std::size_t current = 0;  // the field being read
    std::size_t line = 1;
    std::size_t recordLine = 1;
    std::size_t i = 0;
    const auto nextField = [&] {
        if (++current == record.size()) {
            record.emplace_back();
        } else {
            record[current].clear();
        }
    };
    const auto endRecord = [&] {
        visit(std::span<std::string>(record.data(), current + 1), recordLine);
        current = 0;
        record[0].clear();
    };
    // A line end is CR LF, a lone LF or a lone CR.
    const auto skipLineEnd = [&] {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
        ++i;
        ++line;
    };
    // Appends the text from `i` up to the first line end, or the first quote or comma as
    // asked (or the end), to `field`. A loop of its own: find_first_of searches the set of
    // stops once per byte.
    const auto takeUntil = [&](std::string& field, char stop) {
        std::size_t end = i;
        while (end < text.size() && text[end] != stop && text[end] != '\r' && text[end] != '\n') {
            ++end;
        }
        field.append(text.substr(i, end - i));
        i = end;
    };
    while (i < text.size()) {
        std::string& field = record[current];
        const char c = text[i];
        if (c == '"' && field.empty()) {
            // A quoted field: up to the quote that is not doubled.
            const std::size_t openedOn = line;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                takeUntil(field, '"');
                if (i == text.size()) {
                    break;
                }
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                const std::size_t from = i;
                skipLineEnd();
                field.append(text.substr(from, i - from));
            }
            if (!closed && openQuoteAt) {
                *openQuoteAt = openedOn;
            }
            continue;
        }
        if (c == ',') {
            nextField();
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            skipLineEnd();
            endRecord();
            recordLine = line;
            continue;
        }
        // A quote inside an unquoted field is its own character.
        takeUntil(field, ',');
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
    bool utf8 = true;
    if (bytes.starts_with(kBom)) {
        bytes.remove_prefix(kBom.size());
    } else if (!IsValidUtf8(bytes)) {
        utf8 = false;
        result.encoding = CsvEncoding::ShiftJis;
    }
    // One conversion for the whole file when every character has CP932 bytes ("?" is never
    // a second byte, so counting them tells); otherwise field by field, to say which rows hold
    // the others.
    std::string converted;
    if (utf8 && !IsAscii(bytes)) {
        converted = Utf8ToCp932(bytes);
        if (std::count(converted.begin(), converted.end(), '?') ==
            std::count(bytes.begin(), bytes.end(), '?')) {
            bytes = converted;
            utf8 = false;
        }
    }
    const auto lineEnds = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    result.players.reserve(lineEnds);
    std::unordered_map<std::string, std::size_t> firstLineOf;
    firstLineOf.reserve(lineEnds);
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
                std::equal(fields.begin(), fields.end(), std::begin(kHeader), std::end(kHeader));
            return;
        }
        if (!header || (fields.size() == 1 && fields[0].empty())) {
            return;  // after a wrong header, or an empty line
        }
        CsvPlayer player;
        player.line = line;
        // A quote left open swallowed the rest of the file into this record.
        if (openQuote && *openQuote >= line) {
            result.problems.push_back({line, CsvProblemKind::OpenQuote, 0, 0});
            return;
        }
        if (const std::optional<CsvProblem> problem = ReadRecord(fields, utf8, types, player)) {
            result.problems.push_back(*problem);
            return;
        }
        const auto [first, added] = firstLineOf.try_emplace(player.name, line);
        if (!added) {
            result.problems.push_back({line, CsvProblemKind::RepeatedName, 0, first->second});
            return;
        }
        result.players.push_back(std::move(player));
    });
    if (!header) {
        result.players.clear();
        result.problems = {{1, CsvProblemKind::NoHeader, 0, 0}};
    }
    return result;
}

}  // namespace tolvek
