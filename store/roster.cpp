#include "store/roster.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <stdexcept>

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
    loaded_ = LineBuffer(std::move(text), std::move(starts));
    added_ = LineBuffer();
    changes_.Clear();
    unread_ = std::move(unread);
    Rehash(Count());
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
    loaded_ = LineBuffer(lines.Text(), std::move(starts));
    added_ = LineBuffer();
    changes_.Clear();
    unread_.clear();
    Rehash(Count());
}

void Roster::LoadFromFile(const std::string& path, FileStamp* stamp) {
    Load(ReadFileBytes(path, stamp));
}

void Roster::SaveToFile(const std::string& path) const {
    // The lines are written from their buffers as they are: no copy of a large roster.
    const std::string_view pieces[] = {loaded_.Text(), added_.Text(), unread_};
    ReplaceFileBytes(path, pieces);
}

std::string_view Roster::Line(std::size_t index) const {
    return index < loaded_.Count() ? loaded_.Line(index) : added_.Line(index - loaded_.Count());
}

LineBuffer& Roster::BufferOf(std::size_t& index) {
    if (index < loaded_.Count()) {
        return loaded_;
    }
    index -= loaded_.Count();
    return added_;
}

std::string Roster::Text() const {
    std::string text;
    text.reserve(loaded_.Text().size() + added_.Text().size() + unread_.size());
    text.append(loaded_.Text()).append(added_.Text()).append(unread_);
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
    return index_.Find(name, NameIndex::HashOf(name),
                       [this](std::size_t line) { return IndexKey(line); });
}

std::string_view Roster::IndexKey(std::size_t line) const {
    return KeyOf(Line(line)).value_or(std::string_view());
}

std::size_t Roster::Append(std::string_view line) {
    changes_.Add(RosterChange::Kind::Store, line);
    added_.Append(line);
    if (index_.Full()) {
        Rehash(Count());
    } else {
        Index(Count() - 1);
    }
    return Count() - 1;
}

std::size_t Roster::AppendAll(std::span<const std::string_view> lines) {
    const std::size_t first = Count();
    std::size_t bytes = 0;
    for (const std::string_view line : lines) {
        bytes += line.size();
    }
    ReserveAppends(lines.size(), bytes);
    for (const std::string_view line : lines) {
        changes_.Add(RosterChange::Kind::Store, line);
        added_.Append(line);
    }
    index_.AddAll(first, Count(), [this](std::size_t line) { return IndexKey(line); });
    return first;
}

void Roster::ReserveAppends(std::size_t count, std::size_t bytes) {
    added_.Reserve(count, bytes);
    changes_.Reserve(count, bytes);
    if (index_.Full(count)) {
        Rehash(Count() + count);
    }
}

void Roster::Insert(std::size_t index, std::string_view line) {
    const Insertion insertion{index, line};
    InsertAll(std::span(&insertion, 1));
}

void Roster::InsertAll(std::span<const Insertion> insertions) {
    if (insertions.empty()) {
        return;
    }
    for (std::size_t k = 0; k < insertions.size(); ++k) {
        if ((k > 0 && insertions[k].index <= insertions[k - 1].index) ||
            insertions[k].index > Count() + k) {
            throw std::invalid_argument("lines are put in out of order or past the end");
        }
    }
    std::size_t bytes = 0;
    for (const Insertion& insertion : insertions) {
        bytes += insertion.line.size();
    }
    changes_.Reserve(insertions.size(), bytes);
    for (const Insertion& insertion : insertions) {
        changes_.AddInsert(insertion.line, insertion.index);
    }
    // A line goes into the buffer whose lines it comes before: a line put in between the two
    // buffers joins the loaded lines, which keeps the text in order either way.
    std::vector<std::size_t> inLoaded, inAdded;
    std::vector<std::string_view> loadedLines, addedLines;
    for (std::size_t k = 0; k < insertions.size(); ++k) {
        if (insertions[k].index - k <= loaded_.Count()) {
            inLoaded.push_back(insertions[k].index);
            loadedLines.push_back(insertions[k].line);
        } else {
            inAdded.push_back(insertions[k].index - loaded_.Count() - inLoaded.size());
            addedLines.push_back(insertions[k].line);
        }
    }
    loaded_.InsertAll(inLoaded, loadedLines);
    added_.InsertAll(inAdded, addedLines);
    if (insertions.size() == 1 && !index_.Full()) {
        // Every later line moved down by one: the index renumbers them without hashing again.
        const std::size_t index = insertions.front().index;
        index_.Insert(index, IndexKey(index), [this](std::size_t line) { return IndexKey(line); });
    } else {
        Rehash(Count());
    }
}

void Roster::Remove(std::size_t index) {
    const std::string key(IndexKey(index));
    changes_.Add(RosterChange::Kind::Remove, Line(index));
    std::size_t inBuffer = index;
    BufferOf(inBuffer).Remove(inBuffer);
    // Every later line has moved up by one: the index renumbers them without hashing again.
    index_.Remove(index, key, Count(), [this](std::size_t line) { return IndexKey(line); });
}

void Roster::RemoveAll(std::span<const std::size_t> indices) {
    std::vector<std::size_t> lastFirst(indices.begin(), indices.end());
    std::sort(lastFirst.begin(), lastFirst.end(), std::greater<>());
    RemoveAllInOrder(lastFirst);
}

void Roster::RemoveAllInOrder(std::span<const std::size_t> indices) {
    std::vector<std::size_t> sorted(indices.begin(), indices.end());
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        throw std::invalid_argument("a line is removed twice at once");
    }
    std::size_t bytes = 0;
    for (const std::size_t line : indices) {
        bytes += Line(line).size();
    }
    changes_.Reserve(indices.size(), bytes);
    for (const std::size_t line : indices) {
        changes_.Add(RosterChange::Kind::Remove, Line(line));
    }
    const auto firstAdded = std::lower_bound(sorted.begin(), sorted.end(), loaded_.Count());
    std::vector<std::size_t> inAdded(firstAdded, sorted.end());
    for (std::size_t& line : inAdded) {
        line -= loaded_.Count();
    }
    sorted.erase(firstAdded, sorted.end());
    loaded_.RemoveAll(sorted);
    added_.RemoveAll(inAdded);
    // Every later line moved: the index is built again, once.
    Rehash(Count());
}

void Roster::Replace(std::size_t index, std::string_view line) {
    const std::string original(Line(index));
    changes_.Add(RosterChange::Kind::Replace, original, line);
    std::size_t inBuffer = index;
    BufferOf(inBuffer).Replace(inBuffer, line);
    // The index maps names to lines: only a line under a new name needs a new index.
    if (KeyOf(original) != KeyOf(Line(index))) {
        Rehash(Count());
    }
}

void Roster::ReplaceAll(std::span<const Replacement> replacements) {
    std::vector<Replacement> sorted(replacements.begin(), replacements.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const Replacement& a, const Replacement& b) { return a.index < b.index; });
    if (std::adjacent_find(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return a.index == b.index;
        }) != sorted.end()) {
        throw std::invalid_argument("a line is replaced twice at once");
    }
    bool renamed = false;
    std::size_t bytes = 0;
    for (const Replacement& replacement : replacements) {
        bytes += Line(replacement.index).size() + replacement.line.size();
    }
    changes_.Reserve(replacements.size(), bytes);
    for (const Replacement& replacement : replacements) {
        const std::string_view original = Line(replacement.index);
        changes_.Add(RosterChange::Kind::Replace, original, replacement.line);
        renamed = renamed || KeyOf(original) != KeyOf(replacement.line);
    }
    // Each buffer takes its own lines, by their indices in it.
    const auto replaceIn = [](LineBuffer& buffer, std::span<const Replacement> part,
                              std::size_t offset) {
        std::vector<std::size_t> indices;
        std::vector<std::string_view> lines;
        indices.reserve(part.size());
        lines.reserve(part.size());
        for (const Replacement& replacement : part) {
            indices.push_back(replacement.index - offset);
            lines.push_back(replacement.line);
        }
        buffer.ReplaceAll(indices, lines);
    };
    const auto firstAdded = std::partition_point(
        sorted.begin(), sorted.end(),
        [this](const Replacement& replacement) { return replacement.index < loaded_.Count(); });
    const std::size_t inLoaded = static_cast<std::size_t>(firstAdded - sorted.begin());
    replaceIn(loaded_, std::span(sorted).first(inLoaded), 0);
    replaceIn(added_, std::span(sorted).subspan(inLoaded), loaded_.Count());
    // The index maps names to lines: only lines under new names need a new index.
    if (renamed) {
        Rehash(Count());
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
    const std::string_view name = IndexKey(line);
    if (!name.empty()) {
        index_.FirstOrAdd(line, name, NameIndex::HashOf(name),
                          [this](std::size_t at) { return IndexKey(at); });
    }
}

void Roster::Rehash(std::size_t lines) {
    index_.Reset(lines);
    index_.AddAll(0, Count(), [this](std::size_t line) { return IndexKey(line); });
}

}  // namespace tolvek
