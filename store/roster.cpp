#include "store/roster.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "common/file_io.h"
#include "common/text.h"
#include "common/text_lines.h"

namespace tolvek {

TStringList BuiltInRoster() {
    TStringList list;
    // 朝霧ほの 3=5 80 60 70 90
    list.Add("\x92\xA9\x96\xB6\x82\xD9\x82\xCC 3=5 80 60 70 90");
    // 柊木みそら 4=3 90 70 160 140
    list.Add(
        "\x95"
        "A\x96\xD8\x82\xDD\x82\xBB\x82\xE7 4=3 90 70 160 140");
    // 鳴海ことね 4=3 80 70 240 110
    list.Add(
        "\x96\xC2\x8A"
        "C\x82\xB1\x82\xC6\x82\xCB 4=3 80 70 240 110");
    return list;
}

std::optional<std::size_t> NameEnd(std::string_view line) {
    // "=" is never a lead byte, so a byte before it ends a character unless it is the last of a
    // run of lead bytes of odd length: counting back over the run avoids walking the whole
    // name, which matters when listing a million lines.
    for (std::size_t eq = line.find('='); eq != std::string_view::npos;
         eq = line.find('=', eq + 1)) {
        std::size_t leads = 0;
        while (leads < eq && IsLeadByte(static_cast<unsigned char>(line[eq - 1 - leads]))) {
            ++leads;
        }
        if (leads % 2 == 0) {
            return eq;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> DisplayName(std::string_view line) {
    const std::optional<std::size_t> eq = NameEnd(line);
    return eq && *eq > 0 ? std::optional(line.substr(0, *eq)) : std::nullopt;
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

std::optional<int> TypeIndexOfCode(std::string_view field) {
    if (field.size() == 1 && field[0] >= '1' && field[0] <= '5') {
        return field[0] - '1';
    }
    return std::nullopt;
}

RecalledPlayer ReadPlayerFields(std::string_view line) {
    RecalledPlayer player;
    const std::optional<std::size_t> eq = NameEnd(line);
    std::string rest = ReplaceAll(eq ? line.substr(*eq + 1) : line, "  ", " ");
    player.typeIndex = TypeIndexOfCode(TakeField(rest));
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

std::string BlankControlCharacters(std::string name) {
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = ' ';
        }
    }
    return name;
}

std::string_view StoredName(std::string_view playerLine) {
    const std::size_t eq = playerLine.rfind('=');
    return eq == std::string_view::npos ? playerLine : playerLine.substr(0, eq);
}

namespace {

// The lookup's index key: the bytes before a line's first "=" byte. A line begins with
// "name=" (a name without "=") exactly when this is the name, since a line's first byte always
// begins a character; so the key, unlike the name's end, needs no character boundaries.
std::optional<std::string_view> KeyOf(std::string_view line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        return std::nullopt;
    }
    return line.substr(0, eq);
}

// A slot whose line was removed: probing goes on past it.
constexpr std::uint32_t kRemovedSlot = 0xFFFFFFFF;

std::size_t SlotCountFor(std::size_t lines) {
    return std::max<std::size_t>(16, std::bit_ceil(lines * 2));
}

}  // namespace

void Roster::Load(std::string text) {
    std::string unread(CutAtNul(text).rest);
    text.resize(text.size() - unread.size());
    // Size the line table once for the usual file, where every line ends with CR LF.
    std::size_t lineFeeds = 0;
    for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', lf + 1)) {
        ++lineFeeds;
    }
    std::vector<std::uint64_t> starts;
    starts.reserve(lineFeeds + 2);
    const bool saveable = ForEachLine(
        text, [&starts](std::size_t begin, std::size_t, std::size_t) { starts.push_back(begin); });
    const std::size_t count = starts.size();
    if (saveable) {
        // The usual case: the file is already in the form a save writes; keep it as it is.
        starts.push_back(text.size());
    } else {
        starts.clear();
        std::size_t size = 0;
        ForEachLine(text, [&size](std::size_t begin, std::size_t end, std::size_t) {
            size += end - begin + 2;
        });
        std::string lines;
        lines.reserve(size);
        ForEachLine(text, [&](std::size_t begin, std::size_t end, std::size_t) {
            starts.push_back(lines.size());
            lines.append(text, begin, end - begin);
            lines += "\r\n";
        });
        starts.push_back(lines.size());
        text = std::move(lines);
    }
    text_ = std::move(text);
    starts_ = std::move(starts);
    loaded_ = count;
    appended_.clear();
    changes_.clear();
    unread_ = std::move(unread);
    Rehash(SlotCountFor(Count()));
}

void Roster::Assign(const TStringList& lines) {
    // Lines are taken as they are, even one holding a line break.
    std::vector<std::uint64_t> starts;
    starts.reserve(lines.Count() + 1);
    std::uint64_t start = 0;
    for (const std::string& line : lines.Lines()) {
        starts.push_back(start);
        start += line.size() + 2;
    }
    starts.push_back(start);
    text_ = lines.Text();
    starts_ = std::move(starts);
    loaded_ = lines.Count();
    appended_.clear();
    changes_.clear();
    unread_.clear();
    Rehash(SlotCountFor(Count()));
}

void Roster::LoadFromFile(const std::string& path, FileStamp* stamp) {
    Load(ReadFileBytes(path, stamp));
}

void Roster::SaveToFile(const std::string& path) const {
    // The loaded lines are written from their buffer as they are: no copy of a large roster.
    std::string added;
    for (const std::string& line : appended_) {
        added += line;
        added += "\r\n";
    }
    const std::string_view pieces[] = {text_, added, unread_};
    ReplaceFileBytes(path, pieces);
}

std::string_view Roster::Line(std::size_t index) const {
    if (index < loaded_) {
        const std::size_t begin = starts_[index];
        return std::string_view(text_).substr(begin, starts_[index + 1] - begin - 2);
    }
    return appended_[index - loaded_];
}

std::string Roster::Text() const {
    std::size_t size = text_.size() + unread_.size();
    for (const std::string& line : appended_) {
        size += line.size() + 2;
    }
    std::string text;
    text.reserve(size);
    text = text_;
    for (const std::string& line : appended_) {
        text += line;
        text += "\r\n";
    }
    text += unread_;
    return text;
}

std::vector<std::string> RosterLines::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(Count());
    for (std::size_t i = 0; i < Count(); ++i) {
        lines.emplace_back((*this)[i]);
    }
    return lines;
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
    for (std::size_t slot = std::hash<std::string_view>{}(name)&mask; slots_[slot] != 0;
         slot = (slot + 1) & mask) {
        if (slots_[slot] == kRemovedSlot) {
            continue;
        }
        const std::size_t line = slots_[slot] - 1;
        if (KeyOf(Line(line)) == name) {
            return line;
        }
    }
    return std::nullopt;
}

std::size_t Roster::Append(std::string line) {
    changes_.push_back({RosterChange::Kind::Store, line, {}});
    appended_.push_back(std::move(line));
    if ((used_ + 1) * 2 > slots_.size()) {
        Rehash(std::max<std::size_t>(16, slots_.size() * 2));
    } else {
        Index(Count() - 1);
    }
    return Count() - 1;
}

void Roster::ReserveAppends(std::size_t count) {
    appended_.reserve(appended_.size() + count);
    changes_.reserve(changes_.size() + count);
    std::size_t slots = std::max<std::size_t>(16, slots_.size());
    while ((used_ + count) * 2 > slots) {
        slots *= 2;
    }
    if (slots != slots_.size()) {
        Rehash(slots);
    }
}

void Roster::Remove(std::size_t index) {
    const std::optional<std::string_view> name = KeyOf(Line(index));
    const std::optional<std::string> key = name ? std::optional<std::string>(*name) : std::nullopt;
    changes_.push_back({RosterChange::Kind::Remove, std::string(Line(index)), {}});
    if (index >= loaded_) {
        appended_.erase(appended_.begin() + static_cast<std::ptrdiff_t>(index - loaded_));
    } else {
        const std::uint64_t begin = starts_[index];
        const std::uint64_t size = starts_[index + 1] - begin;
        text_.erase(begin, size);
        starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(index));
        for (std::size_t i = index; i < starts_.size(); ++i) {
            starts_[i] -= size;
        }
        --loaded_;
    }
    Unindex(index, key);
}

void Roster::Unindex(std::size_t removed, const std::optional<std::string>& key) {
    // Every later line has moved up by one. Hashing every name again would cost as much as a
    // load; one pass over the slots is far cheaper on a large roster.
    std::optional<std::size_t> removedSlot;
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
        std::uint32_t& value = slots_[slot];
        if (value == 0 || value == kRemovedSlot) {
            continue;
        }
        if (value - 1 > removed) {
            --value;
        } else if (value - 1 == removed) {
            removedSlot = slot;
        }
    }
    if (!removedSlot) {
        return;  // an earlier line had its name, or it had none
    }
    // The name now belongs to the next line that has it, if any. A removed slot keeps the
    // probe chains of other names unbroken.
    slots_[*removedSlot] = kRemovedSlot;
    for (std::size_t line = removed; line < Count(); ++line) {
        if (KeyOf(Line(line)) == key) {
            slots_[*removedSlot] = static_cast<std::uint32_t>(line + 1);
            return;
        }
    }
}

void Roster::Replace(std::size_t index, std::string line) {
    const std::string original(Line(index));
    changes_.push_back({RosterChange::Kind::Replace, original, line});
    if (index >= loaded_) {
        appended_[index - loaded_] = line;
    } else {
        const std::uint64_t begin = starts_[index];
        const std::uint64_t oldSize = starts_[index + 1] - begin - 2;
        text_.replace(begin, oldSize, line);
        // Unsigned arithmetic wraps, so a shorter line shifts the later starts back.
        const std::uint64_t shift = line.size() - oldSize;
        for (std::size_t i = index + 1; i < starts_.size(); ++i) {
            starts_[i] += shift;
        }
    }
    // The index maps names to lines: only a line under a new name needs a new index.
    if (KeyOf(original) != KeyOf(Line(index))) {
        Rehash(SlotCountFor(Count()));
    }
}

std::optional<std::size_t> Roster::Scan(std::string_view name) const {
    std::string key(name);
    key += '=';
    for (std::size_t i = 0; i < Count(); ++i) {
        if (BeginsWith(Line(i), key)) {
            return i;
        }
    }
    return std::nullopt;
}

void Roster::Index(std::size_t line) {
    const auto name = KeyOf(Line(line));
    if (name && !name->empty()) {
        Index(line, *name, std::hash<std::string_view>{}(*name));
    }
}

void Roster::Index(std::size_t line, std::string_view name, std::size_t hash) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
        if (slots_[slot] != kRemovedSlot && KeyOf(Line(slots_[slot] - 1)) == name) {
            return;  // an earlier line keeps the name
        }
    }
    slots_[slot] = static_cast<std::uint32_t>(line + 1);
    ++used_;
}

void Roster::Rehash(std::size_t slotCount) {
    slots_.assign(slotCount, 0);
    used_ = 0;
    // The slots of a large table are far apart in memory: hash a batch of names first and ask
    // for their slots early, so that the waits for memory overlap.
    constexpr std::size_t kBatch = 16;
    std::string_view names[kBatch];
    std::size_t hashes[kBatch];
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t first = 0; first < Count(); first += kBatch) {
        const std::size_t n = std::min(kBatch, Count() - first);
        for (std::size_t i = 0; i < n; ++i) {
            names[i] = KeyOf(Line(first + i)).value_or(std::string_view());
            hashes[i] = std::hash<std::string_view>{}(names[i]);
#if defined(__GNUC__)
            __builtin_prefetch(&slots_[hashes[i] & mask]);
#endif
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (!names[i].empty()) {
                Index(first + i, names[i], hashes[i]);
            }
        }
    }
}

}  // namespace tolvek
