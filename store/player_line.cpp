#include "store/player_line.h"

#include "common/text.h"

namespace tolvek {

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

LineFields SplitFields(std::string_view rest) {
    // One walk over the characters: a blank counts only where a character begins, so a stray
    // lead byte takes the blank after it into its character, as a search for the blank would.
    LineFields fields{};
    std::size_t taken = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < rest.size();) {
        if (rest[i] != ' ') {
            i += IsLeadByte(static_cast<unsigned char>(rest[i])) ? 2 : 1;
            continue;
        }
        if (taken == 4) {
            fields[4] = rest.substr(start, i - start);
            return fields;
        }
        fields[taken++] = rest.substr(start, i - start);
        start = ++i;
    }
    fields[4] = rest.substr(start);
    return fields;
}

LineFields ReadLineFields(std::string_view line, std::string& collapsed) {
    const std::optional<std::size_t> eq = NameEnd(line);
    const std::string_view rest = eq ? line.substr(*eq + 1) : line;
    // Only a byte pair of blanks can be a double blank: without one the line reads in place.
    if (rest.find("  ") == std::string_view::npos) {
        return SplitFields(rest);
    }
    collapsed = ReplaceAll(rest, "  ", " ");
    return SplitFields(collapsed);
}

std::optional<int> TypeIndexOfCode(std::string_view field) {
    if (field.size() == 1 && field[0] >= '1' && field[0] <= '5') {
        return field[0] - '1';
    }
    return std::nullopt;
}

RecalledPlayer ReadPlayerFields(std::string_view line) {
    std::string collapsed;
    const LineFields fields = ReadLineFields(line, collapsed);
    return {TypeIndexOfCode(fields[0]), std::string(fields[1]), std::string(fields[2]),
            std::string(fields[3]), std::string(fields[4])};
}

std::string PlayerLine(std::string_view name, int typeIndex, std::string_view meet,
                       std::string_view power, std::string_view run, std::string_view defense) {
    std::string line;
    AppendPlayerLine(line, name, typeIndex, meet, power, run, defense);
    return line;
}

void AppendPlayerLine(std::string& out, std::string_view name, int typeIndex, std::string_view meet,
                      std::string_view power, std::string_view run, std::string_view defense) {
    out += name;
    out += '=';
    out += std::to_string(typeIndex + 1);
    for (const std::string_view field : {meet, power, run, defense}) {
        out += ' ';
        out += field;
    }
}

std::string_view StoredName(std::string_view playerLine) {
    const std::size_t eq = playerLine.rfind('=');
    return eq == std::string_view::npos ? playerLine : playerLine.substr(0, eq);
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

std::optional<NameProblem> NewNameProblem(std::string_view name) {
    if (name.empty()) {
        return NameProblem::Empty;
    }
    if (name.size() > kMaxNameBytes) {
        return NameProblem::TooLong;
    }
    if (name.find('=') != std::string_view::npos) {
        return NameProblem::HoldsEquals;
    }
    // The "=" written after the name must end it, not complete a character.
    if (NameEnd(std::string(name) + '=') != name.size()) {
        return NameProblem::CutInCharacter;
    }
    return std::nullopt;
}

}  // namespace tolvek
