#include "store/roster.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "common/text.h"

namespace tolvek {

TStringList BuiltInRoster() {
    TStringList list;
    // 朝霧ほの 3=5 80 60 70 90
    list.Add("\x92\xA9\x96\xB6\x82\xD9\x82\xCC 3=5 80 60 70 90");
    // 柊木みそら 4=3 90 70 160 140
    list.Add("\x95" "A\x96\xD8\x82\xDD\x82\xBB\x82\xE7 4=3 90 70 160 140");
    // 鳴海ことね 4=3 80 70 240 110
    list.Add("\x96\xC2\x8A" "C\x82\xB1\x82\xC6\x82\xCB 4=3 80 70 240 110");
    return list;
}

std::optional<std::string_view> DisplayName(std::string_view line) {
    const std::size_t pos = Search(line, "=");
    if (pos > 1) {
        return line.substr(0, pos - 1);
    }
    return std::nullopt;
}

namespace {

// Splits off the text before the first blank and drops it with the blank; with no blank the
// field is empty and the rest stays whole.
std::string TakeField(std::string& rest) {
    const std::size_t blank = Search(rest, " ");
    if (blank == 0) {
        return {};
    }
    std::string field = rest.substr(0, blank - 1);
    rest.erase(0, blank);
    return field;
}

}  // namespace

RecalledPlayer ReadPlayerFields(std::string_view line) {
    RecalledPlayer player;
    const std::size_t eq = Search(line, "=");
    std::string rest = ReplaceAll(line.substr(eq), "  ", " ");
    const std::string type = TakeField(rest);
    if (type.size() == 1 && type[0] >= '1' && type[0] <= '5') {
        player.typeIndex = type[0] - '1';
    }
    player.meet = TakeField(rest);
    player.power = TakeField(rest);
    player.run = TakeField(rest);
    const std::size_t blank = Search(rest, " ");
    player.defense = blank == 0 ? rest : rest.substr(0, blank - 1);
    return player;
}

std::string PlayerLine(std::string_view name, int typeIndex, std::string_view meet,
                       std::string_view power, std::string_view run, std::string_view defense) {
    std::string line(name);
    line += '=';
    line += std::to_string(typeIndex + 1);
    for (const std::string_view field : {meet, power, run, defense}) {
        line += ' ';
        line += field;
    }
    return line;
}

namespace {

// The bytes before a line's first "=" byte: a line begins with "name=" exactly when this is
// the name. Unlike the listed name, this ignores character boundaries, as the prefix test does.
std::optional<std::string_view> KeyOf(std::string_view line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        return std::nullopt;
    }
    return line.substr(0, eq);
}

}  // namespace

void Roster::Assign(TStringList lines) {
    lines_ = std::move(lines);
    Rehash(std::max<std::size_t>(16, std::bit_ceil(lines_.Count() * 2)));
}

std::optional<std::size_t> Roster::Find(std::string_view name) const {
    // A name holding "=" can match a line under a shorter listed name; scan for those.
    if (name.empty() || name.find('=') != std::string_view::npos) {
        return Scan(name);
    }
    if (slots_.empty()) {
        return std::nullopt;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = std::hash<std::string_view>{}(name) & mask; slots_[slot] != 0;
         slot = (slot + 1) & mask) {
        const std::size_t line = slots_[slot] - 1;
        if (KeyOf(lines_[line]) == name) {
            return line;
        }
    }
    return std::nullopt;
}

std::size_t Roster::Append(std::string line) {
    lines_.Add(std::move(line));
    if ((used_ + 1) * 2 > slots_.size()) {
        Rehash(std::max<std::size_t>(16, slots_.size() * 2));
    } else {
        Index(lines_.Count() - 1);
    }
    return lines_.Count() - 1;
}

std::optional<std::size_t> Roster::Scan(std::string_view name) const {
    std::string key(name);
    key += '=';
    const auto& lines = lines_.Lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (BeginsWith(lines[i], key)) {
            return i;
        }
    }
    return std::nullopt;
}

void Roster::Index(std::size_t line) {
    const auto name = KeyOf(lines_[line]);
    if (!name || name->empty()) {
        return;
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = std::hash<std::string_view>{}(*name) & mask;
    for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
        if (KeyOf(lines_[slots_[slot] - 1]) == name) {
            return;  // an earlier line keeps the name
        }
    }
    slots_[slot] = static_cast<std::uint32_t>(line + 1);
    ++used_;
}

void Roster::Rehash(std::size_t slotCount) {
    slots_.assign(slotCount, 0);
    used_ = 0;
    for (std::size_t i = 0; i < lines_.Count(); ++i) {
        Index(i);
    }
}

}  // namespace tolvek
