#include "store/player_list.h"

#include <algorithm>
#include <array>
#include <deque>

#include "common/integer.h"
#include "common/text.h"
#include "store/roster.h"

namespace tolvek {
namespace {

// Splits off the text before the first blank and drops it with the blank; with no blank the
// field is the whole rest (the last field of a line) and nothing is left.
std::string TakeField(std::string_view& rest) {
    const std::size_t blank = Search(rest, " ");
    if (blank == 0) {
        std::string field(rest);
        rest = {};
        return field;
    }
    std::string field(rest.substr(0, blank - 1));
    rest.remove_prefix(blank);
    return field;
}

SortKey NumberOrText(const std::string& field) {
    if (const std::optional<std::int32_t> value = ReadInteger(field)) {
        return {false, *value, {}};
    }
    return {true, 0, field};
}

}  // namespace

bool IsListed(std::string_view line) {
    return DisplayName(line).has_value();
}

PlayerFields ListedFields(std::string_view line) {
    PlayerFields fields;
    const std::optional<std::size_t> eq = NameEnd(line);
    fields.name = eq ? line.substr(0, *eq) : line;
    const std::string_view after = eq ? line.substr(*eq + 1) : std::string_view();
    // Recall reads a line so: the fields as the boxes would receive them.
    const RecalledPlayer recalled = ReadPlayerFields(line);
    fields.meet = recalled.meet;
    fields.power = recalled.power;
    fields.run = recalled.run;
    fields.defense = recalled.defense;
    const std::string collapsed = ReplaceAll(after, "  ", " ");
    std::string_view rest = collapsed;
    if (Search(rest, " ") != 0) {
        fields.type = TakeField(rest);
    }
    return fields;
}

std::int32_t PlayerTotal(const PlayerFields& fields) {
    std::int32_t sum = 0;
    for (const std::string* field : {&fields.meet, &fields.power, &fields.run, &fields.defense}) {
        sum = WrapAdd(sum, ReadInteger(*field).value_or(0));
    }
    return sum;
}

SortKey KeyOf(const PlayerFields& fields, PlayerColumn column) {
    switch (column) {
        case PlayerColumn::Name:
            return {true, 0, std::string(fields.name)};
        case PlayerColumn::Type:
            if (fields.type.size() == 1 && fields.type[0] >= '1' && fields.type[0] <= '5') {
                return {false, fields.type[0] - '0', {}};
            }
            return {true, 0, fields.type};
        case PlayerColumn::Meet:
            return NumberOrText(fields.meet);
        case PlayerColumn::Power:
            return NumberOrText(fields.power);
        case PlayerColumn::Run:
            return NumberOrText(fields.run);
        case PlayerColumn::Defense:
            return NumberOrText(fields.defense);
        case PlayerColumn::Total:
            break;
    }
    return {false, PlayerTotal(fields), {}};
}

bool NameContains(std::string_view name, std::string_view part) {
    return part.empty() || Search(name, part) != 0;
}

namespace {

// The five fields after a line's "=" as recall reads them (type, meet, power, run, defense),
// as views into the line. Recall takes the fields before the first four blanks in order and
// the text after the last blank it took as the defense, so a short line leaves the middle
// fields empty. False when the line holds a double blank, which recall reads as one: such a
// (hand-edited) line is read the slow way.
bool FieldViews(std::string_view rest, std::array<std::string_view, 5>& fields) {
    if (rest.find("  ") != std::string_view::npos) {
        return false;
    }
    fields = {};
    // A blank is never part of a double-byte character.
    std::size_t taken = 0;
    for (; taken < 4; ++taken) {
        const std::size_t blank = rest.find(' ');
        if (blank == std::string_view::npos) {
            break;
        }
        fields[taken] = rest.substr(0, blank);
        rest.remove_prefix(blank + 1);
    }
    const std::size_t blank = rest.find(' ');
    fields[4] = blank == std::string_view::npos ? rest : rest.substr(0, blank);
    return true;
}

}  // namespace

PlayerOrder::CellKey PlayerOrder::Key(std::uint32_t line, std::deque<std::string>& kept) const {
    const std::string_view text = roster_->Line(line);
    const std::optional<std::size_t> eq = NameEnd(text);
    if (column_ == PlayerColumn::Name) {
        // The name alone: no need to read the other fields of a million lines.
        return TextKey(eq ? text.substr(0, *eq) : std::string_view());
    }
    std::array<std::string_view, 5> fields;
    if (eq && FieldViews(text.substr(*eq + 1), fields)) {
        if (column_ == PlayerColumn::Total) {
            std::int32_t sum = 0;
            for (std::size_t i = 1; i < 5; ++i) {
                sum = WrapAdd(sum, ReadInteger(fields[i]).value_or(0));
            }
            return {false, sum, 0, {}};
        }
        const std::string_view field = fields[static_cast<std::size_t>(column_) - 1];
        if (column_ == PlayerColumn::Type && field.size() == 1 && field[0] >= '1' &&
            field[0] <= '5') {
            return {false, field[0] - '0', 0, {}};
        }
        if (column_ != PlayerColumn::Type) {
            if (const std::optional<std::int32_t> value = ReadInteger(field)) {
                return {false, *value, 0, {}};
            }
        }
        return TextKey(field);
    }
    SortKey key = KeyOf(ListedFields(text), column_);
    kept.push_back(std::move(key.text));
    return key.isText ? TextKey(kept.back()) : CellKey{false, key.number, 0, {}};
}

PlayerOrder::CellKey PlayerOrder::TextKey(std::string_view text) {
    // A line holds no NUL byte, so the zeros after a short text sort before any byte, as the
    // end of a text does.
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        prefix = (prefix << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    }
    return {true, 0, prefix, text};
}

bool PlayerOrder::Before(const CellKey& a, std::uint32_t lineA, const CellKey& b,
                         std::uint32_t lineB) const {
    const std::strong_ordering order = descending_ ? b <=> a : a <=> b;
    return order < 0 || (order == 0 && lineA < lineB);
}

bool PlayerOrder::Before(std::uint32_t a, std::uint32_t b) const {
    std::deque<std::string> kept;
    const CellKey keyA = Key(a, kept);
    const CellKey keyB = Key(b, kept);
    return Before(keyA, a, keyB, b);
}

void PlayerOrder::Sort(std::vector<std::uint32_t>& lines) const {
    // Each key is read once; the sort then compares keys only. The texts of the keys that had
    // to be copied stay in `kept`, which never moves them.
    std::deque<std::string> kept;
    std::vector<std::pair<CellKey, std::uint32_t>> keyed;
    keyed.reserve(lines.size());
    for (const std::uint32_t line : lines) {
        keyed.emplace_back(Key(line, kept), line);
    }
    std::sort(keyed.begin(), keyed.end(), [this](const auto& a, const auto& b) {
        return Before(a.first, a.second, b.first, b.second);
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        lines[i] = keyed[i].second;
    }
}

std::size_t PlayerOrder::PositionOf(const std::vector<std::uint32_t>& lines,
                                    std::uint32_t line) const {
    std::deque<std::string> kept;
    const CellKey key = Key(line, kept);
    const auto at = std::partition_point(lines.begin(), lines.end(), [&](std::uint32_t other) {
        std::deque<std::string> otherKept;
        return Before(Key(other, otherKept), other, key, line);
    });
    return static_cast<std::size_t>(at - lines.begin());
}

std::vector<std::uint32_t> ListedLines(const Roster& roster, std::string_view part) {
    std::vector<std::uint32_t> lines;
    const std::size_t count = roster.Count();
    lines.reserve(part.empty() ? count : 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<std::string_view> name = DisplayName(roster.Line(i));
        if (name && NameContains(*name, part)) {
            lines.push_back(static_cast<std::uint32_t>(i));
        }
    }
    return lines;
}

std::vector<std::uint32_t> LinesNaming(const Roster& roster,
                                       const std::vector<std::uint32_t>& lines,
                                       std::string_view part) {
    const auto names = [&](std::uint32_t line) {
        const std::optional<std::string_view> name = DisplayName(roster.Line(line));
        return name && NameContains(*name, part);
    };
    std::vector<std::uint32_t> kept;
    // Lines in a sorted order lie all over memory: when most of the roster is to be searched,
    // it is searched once in file order, which reads memory in sequence and is several times
    // faster, and the lines are then kept in their own order.
    if (lines.size() < roster.Count() / 4) {
        for (const std::uint32_t line : lines) {
            if (names(line)) {
                kept.push_back(line);
            }
        }
        return kept;
    }
    std::vector<std::uint8_t> named(roster.Count());
    for (std::size_t line = 0; line < named.size(); ++line) {
        named[line] = names(static_cast<std::uint32_t>(line));
    }
    for (const std::uint32_t line : lines) {
        if (named[line]) {
            kept.push_back(line);
        }
    }
    return kept;
}

}  // namespace tolvek
