#include "common/text.h"

namespace tolvek {

std::size_t Search(std::string_view text, std::string_view pattern) {
    if (text.empty() || pattern.empty()) {
        return 0;
    }
    // `boundary` walks character starts; candidates come from the fast byte search and are
    // accepted only when the walk lands exactly on them.
    std::size_t boundary = 0;
    std::size_t from = 0;
    while (true) {
        const std::size_t hit = text.find(pattern, from);
        if (hit == std::string_view::npos) {
            return 0;
        }
        while (boundary < hit) {
            boundary += IsLeadByte(static_cast<unsigned char>(text[boundary])) ? 2 : 1;
        }
        if (boundary == hit) {
            return hit + 1;
        }
        from = hit + 1;  // the candidate began on a trail byte
    }
}

bool BeginsWith(std::string_view text, std::string_view pattern) {
    // The first byte of a text is always a character start, so this is a plain prefix test.
    return !pattern.empty() && text.substr(0, pattern.size()) == pattern;
}

std::string ReplaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement) {
    if (pattern.empty()) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    std::string_view rest = text;
    while (const std::size_t pos = Search(rest, pattern)) {
        out.append(rest.substr(0, pos - 1));
        out.append(replacement);
        rest.remove_prefix(pos - 1 + pattern.size());
    }
    out.append(rest);
    return out;
}

}  // namespace tolvek
