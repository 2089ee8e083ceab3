#include "store/player_list.h"

#include <algorithm>
#include <array>
#include <deque>

#include "common/integer.h"
#include "common/text.h"
#include "store/player_line.h"
#include "store/roster.h"

namespace tolvek {
namespace {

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
    std::string collapsed;
    const LineFields read = ReadLineFields(line, collapsed);
    fields.type = read[0];
    fields.meet = read[1];
    fields.power = read[2];
    fields.run = read[3];
    fields.defense = read[4];
    return fields;
}

const std::string* AbilityField(const PlayerFields& fields, PlayerColumn column) {
    switch (column) {
        case PlayerColumn::Meet:
            return &fields.meet;
        case PlayerColumn::Power:
            return &fields.power;
        case PlayerColumn::Run:
            return &fields.run;
        case PlayerColumn::Defense:
            return &fields.defense;
        default:
            return nullptr;
    }
}

std::int32_t PlayerTotal(const PlayerFields& fields) {
    std::int32_t sum = 0;
    for (const std::string* field : {&fields.meet, &fields.power, &fields.run, &fields.defense}) {
        sum = WrapAdd(sum, ReadInteger(*field).value_or(0));
    }
    return sum;
}

SortKey KeyOf(const PlayerFields& fields, PlayerColumn column) {
    if (const std::string* ability = AbilityField(fields, column)) {
        return NumberOrText(*ability);
    }
    switch (column) {
        case PlayerColumn::Name:
            return {true, 0, std::string(fields.name)};
        case PlayerColumn::Type:
            if (const std::optional<int> index = TypeIndexOfCode(fields.type)) {
                return {false, *index + 1, {}};
            }
            return {true, 0, fields.type};
        default:
            return {false, PlayerTotal(fields), {}};
    }
}

bool NameContains(std::string_view name, std::string_view part) {
    return part.empty() || Search(name, part) != 0;
}

PlayerOrder::CellKey PlayerOrder::Key(std::uint32_t line, std::deque<std::string>& kept) const {
    const std::string_view text = roster_->Line(line);
    const std::optional<std::size_t> eq = NameEnd(text);
    if (column_ == PlayerColumn::Name) {
        // The name alone: no need to read the other fields of a million lines.
        return TextKey(eq ? text.substr(0, *eq) : std::string_view(), line);
    }
    // A line without double blanks is read in place; the others (hand-edited) the slow way.
    const std::string_view rest = eq ? text.substr(*eq + 1) : std::string_view();
    if (eq && rest.find("  ") == std::string_view::npos) {
        const LineFields fields = SplitFields(rest);
        if (column_ == PlayerColumn::Total) {
            std::int32_t sum = 0;
            for (std::size_t i = 1; i < 5; ++i) {
                sum = WrapAdd(sum, ReadInteger(fields[i]).value_or(0));
            }
            return NumberKey(sum, line);
        }
        const std::string_view field = fields[static_cast<std::size_t>(column_) - 1];
        // The type column orders its codes 1-5 as numbers, the ability columns any integer.
        std::optional<std::int32_t> number;
        if (column_ != PlayerColumn::Type) {
            number = ReadInteger(field);
        } else if (const std::optional<int> index = TypeIndexOfCode(field)) {
            number = *index + 1;
        }
        if (number) {
            return NumberKey(*number, line);
        }
        return TextKey(field, line);
    }
    SortKey key = KeyOf(ListedFields(text), column_);
    if (!key.isText) {
        return NumberKey(key.number, line);
    }
    kept.push_back(std::move(key.text));
    return TextKey(kept.back(), line);
}

PlayerOrder::CellKey PlayerOrder::NumberKey(std::int64_t number, std::uint32_t line) {
    // Every number a cell holds fits 32 bits; biased, it orders as an unsigned number below
    // any text.
    return {static_cast<std::uint64_t>(number + 0x80000000LL), 0, nullptr, 0, line};
}

PlayerOrder::CellKey PlayerOrder::TextKey(std::string_view text, std::uint32_t line) {
    const auto byte = [&text](std::size_t i) -> std::uint64_t {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    std::uint64_t high = 1;
    for (std::size_t i = 0; i < 7; ++i) {
        high = (high << 8) | byte(i);
    }
    std::uint64_t low = 0;
    for (std::size_t i = 7; i < 15; ++i) {
        low = (low << 8) | byte(i);
    }
    const std::size_t restAt = std::min<std::size_t>(text.size(), 15);
    return {high, low, text.data() + restAt, static_cast<std::uint32_t>(text.size()), line};
}

bool PlayerOrder::Before(const CellKey& a, const CellKey& b) const {
    const auto cells = [](const CellKey& x, const CellKey& y) {
        if (x.high != y.high) {
            return x.high <=> y.high;
        }
        if (x.low != y.low) {
            return x.low <=> y.low;
        }
        // Equal first fifteen bytes: the rests decide, and without them the length, as a
        // text is ordered before a longer one that begins with it (even with a zero byte).
        const auto rest = [](const CellKey& key) {
            return key.size > 15 ? std::string_view(key.rest, key.size - 15) : std::string_view();
        };
        if (const std::strong_ordering order = rest(x) <=> rest(y); order != 0) {
            return order;
        }
        return x.size <=> y.size;
    };
    const std::strong_ordering order = descending_ ? cells(b, a) : cells(a, b);
    return order < 0 || (order == 0 && a.line < b.line);
}

void PlayerOrder::Sort(std::vector<std::uint32_t>& lines) const {
    // Each key is read once; the sort then compares keys only. The texts of the keys that had
    // to be copied stay in `kept`, which never moves them.
    std::deque<std::string> kept;
    std::vector<CellKey> keys;
    keys.reserve(lines.size());
    for (const std::uint32_t line : lines) {
        keys.push_back(Key(line, kept));
    }
    std::sort(keys.begin(), keys.end(),
              [this](const CellKey& a, const CellKey& b) { return Before(a, b); });
    for (std::size_t i = 0; i < keys.size(); ++i) {
        lines[i] = keys[i].line;
    }
}

std::size_t PlayerOrder::PositionOf(const std::vector<std::uint32_t>& lines,
                                    std::uint32_t line) const {
    std::deque<std::string> kept;
    const CellKey key = Key(line, kept);
    const auto at = std::partition_point(lines.begin(), lines.end(), [&](std::uint32_t other) {
        std::deque<std::string> otherKept;
        return Before(Key(other, otherKept), key);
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
