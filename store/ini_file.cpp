#include "store/ini_file.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "common/file_error.h"
#include "common/file_io.h"
#include "common/integer.h"
#include "common/text.h"
#include "common/text_lines.h"

namespace fs = std::filesystem;

namespace tolvek {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// One line of the file as it stands, its line end kept apart so that untouched lines can be
// written back byte for byte. Only the last line may lack a line end.
struct Line {
    std::string_view text;
    std::string_view end;
};

// Lines end as in every data file. Unlike a text list, a NUL byte is an ordinary byte here:
// whatever follows it must survive a write.
std::vector<Line> SplitLines(std::string_view bytes) {
    std::vector<Line> lines;
    ForEachLine(bytes, [&](std::size_t begin, std::size_t end, std::size_t endSize) {
        lines.push_back({bytes.substr(begin, end - begin), bytes.substr(end, endSize)});
    });
    return lines;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A double-byte character never ends in a blank (trail bytes are 0x40 or above), so trimming
// bytes from either end cannot split one.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

char FoldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// ASCII letters match in either case; the second byte of a double-byte character must match
// exactly, since it may fall in the ASCII letter range without being a letter.
bool NamesMatch(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(a[i]))) {
            if (a[i] != b[i]) {
                return false;
            }
            if (++i < a.size() && a[i] != b[i]) {
                return false;
            }
        } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

enum class LineKind { Section, Key, Other };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;   // the section's or the key's name
    std::string_view value;  // keys only
};

ParsedLine Parse(std::string_view text) {
    const std::string_view trimmed = Trim(text);
    if (trimmed.empty() || trimmed.front() == ';') {
        return {};
    }
    if (trimmed.front() == '[') {
        const std::string_view inside = trimmed.substr(1);
        // "]" can be the second byte of a double-byte character; Search skips those.
        const std::size_t close = Search(inside, "]");
        const std::string_view name = close == 0 ? inside : inside.substr(0, close - 1);
        return {LineKind::Section, Trim(name), {}};
    }
    // "=" is below every second byte of a double-byte character, so a plain find is safe.
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) {
        return {};
    }
    return {LineKind::Key, Trim(trimmed.substr(0, equals)), Trim(trimmed.substr(equals + 1))};
}

// Where a key stands in the file, or where it would go.
struct KeyPlace {
    std::optional<std::size_t> section;  // the header line of the first matching section
    std::optional<std::size_t> key;      // the first matching key line in that section
    std::size_t lastKeyOrHeader = 0;     // a new key goes after this line (section found only)
    std::string_view value;              // the key's value (key found only)
};

KeyPlace FindKey(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    KeyPlace place;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine parsed = Parse(lines[i].text);
        if (parsed.kind == LineKind::Section) {
            if (place.section) {
                break;  // the first matching section has ended
            }
            if (NamesMatch(parsed.name, section)) {
                place.section = i;
                place.lastKeyOrHeader = i;
            }
        } else if (parsed.kind == LineKind::Key && place.section) {
            if (NamesMatch(parsed.name, key)) {
                place.key = i;
                place.value = parsed.value;
                break;
            }
            place.lastKeyOrHeader = i;
        }
    }
    return place;
}

// The file's bytes for reading: none when it is missing or cannot be read.
std::optional<std::string> ReadForLookup(const std::string& path) {
    try {
        return ReadFileBytes(path);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

// The file's bytes before a write: empty when there is no file yet. Anything that is in the way
// or unreadable stops the write, so that a file is never replaced by one that lacks its content.
std::string ReadForUpdate(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(NativePath(path), ec);
    if (status.type() == fs::file_type::not_found) {
        return {};  // a missing file, or a link whose target is missing (the save refuses it)
    }
    if (ec) {
        throw FileError(FileError::Kind::IniWrite, path, SystemReason(ec.value()));
    }
    if (status.type() != fs::file_type::regular) {
        throw FileError(
            FileError::Kind::IniWrite, path,
            status.type() == fs::file_type::directory ? SystemReason(EISDIR) : kNotARegularFile);
    }
    try {
        return ReadFileBytes(path);
    } catch (const FileError& error) {
        throw FileError(FileError::Kind::IniWrite, path, error.reason());
    }
}

// The key's value as read, cut to the longest value a read gives; none when the file could not
// be read or the section or the key is missing.
std::optional<std::string> FindValue(const std::optional<std::string>& bytes,
                                     std::string_view section, std::string_view key) {
    if (!bytes) {
        return std::nullopt;
    }
    const KeyPlace place = FindKey(SplitLines(*bytes), section, key);
    if (!place.key) {
        return std::nullopt;
    }
    return std::string(place.value.substr(0, TIniFile::kMaxValueBytes));
}

std::string KeyLine(std::string_view key, std::string_view value) {
    std::string line;
    line.reserve(key.size() + value.size() + 3);
    line.append(key).append("=").append(value).append(kLineEnd);
    return line;
}

}  // namespace

std::string IniSnapshot::ReadString(std::string_view section, std::string_view key,
                                    std::string_view def) const {
    const std::optional<std::string> value = FindValue(bytes_, section, key);
    return value ? *value : std::string(def);
}

std::int32_t IniSnapshot::ReadInteger(std::string_view section, std::string_view key,
                                      std::int32_t def) const {
    const std::optional<std::string> value = FindValue(bytes_, section, key);
    if (!value) {
        return def;
    }
    return tolvek::ReadInteger(*value).value_or(def);
}

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {}

bool TIniFile::FileExists() const {
    return RegularFileExists(path_);
}

IniSnapshot TIniFile::Snapshot() const {
    IniSnapshot snapshot;
    snapshot.existed_ = FileExists();
    if (snapshot.existed_) {
        snapshot.bytes_ = ReadForLookup(path_);
    }
    return snapshot;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
    return Snapshot().ReadString(section, key, def);
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                   std::int32_t def) const {
    return Snapshot().ReadInteger(section, key, def);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string old = ReadForUpdate(path_);
    const std::vector<Line> lines = SplitLines(old);
    const KeyPlace place = FindKey(lines, section, key);

    std::string out;
    out.reserve(old.size() + section.size() + key.size() + value.size() + 8);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (place.key && *place.key == i) {
            out.append(KeyLine(key, value));
            continue;
        }
        out.append(lines[i].text);
        const bool insertHere = place.section && !place.key && place.lastKeyOrHeader == i;
        const bool lastLine = i + 1 == lines.size();
        if (lines[i].end.empty() && (insertHere || (lastLine && !place.section))) {
            out.append(kLineEnd);  // the line now has a line after it
        } else {
            out.append(lines[i].end);
        }
        if (insertHere) {
            out.append(KeyLine(key, value));
        }
    }
    if (!place.section) {
        out.append("[").append(section).append("]").append(kLineEnd);
        out.append(KeyLine(key, value));
    }

    try {
        ReplaceFileBytes(path_, out);
    } catch (const FileError& error) {
        throw FileError(FileError::Kind::IniWrite, path_, error.reason());
    }
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    WriteString(section, key, DecimalText(value));
}

}  // namespace tolvek
