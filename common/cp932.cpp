#include "common/cp932.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/cp932_internal.h"

// What makes the conversion the same on every system: the Japanese variants, and the rule
// that a character is stored only as bytes that read back as it.

namespace tolvek {
namespace {

struct Variant {
    char32_t typed;
    char32_t held;
};

// Characters that Japanese input methods and fonts of other systems give for what CP932 holds
// as another character of the same look and meaning. Windows' code page 932 reads the bytes
// as the second column, so the bytes are that character's; the first column is typed as often.
constexpr Variant kVariants[] = {
    {U'\u301C', U'\uFF5E'},  // 〜 WAVE DASH: ～ 81 60
    {U'\u2212', U'\uFF0D'},  // − MINUS SIGN: － 81 7C
    {U'\u2016', U'\u2225'},  // ‖ DOUBLE VERTICAL LINE: ∥ 81 61
    {U'\u00A2', U'\uFFE0'},  // ¢ CENT SIGN: ￠ 81 91
    {U'\u00A3', U'\uFFE1'},  // £ POUND SIGN: ￡ 81 92
    {U'\u00AC', U'\uFFE2'},  // ¬ NOT SIGN: ￢ 81 CA
};

// The bytes of `character`, or "?" when CP932 does not hold it. The C library also gives
// bytes for look-alikes (— as the bytes of ―, ¥ as "\", ‾ as "~") that read back as another
// character and that Windows refuses: only bytes that read back as the character count.
std::string AskSystemForBytesOf(char32_t character) {
    std::string bytes = cp932_detail::SystemBytes(character);
    std::string expected;
    cp932_detail::AppendUtf8(expected, character);
    if (bytes.empty() || Cp932ToUtf8(bytes) != expected) {
        return "?";
    }
    return bytes;
}

// Asking the system costs two conversions per character, which a file of a million Japanese
// names would pay millions of times: each answer is kept, as (length << 16) | bytes, for the
// rest of the process. Zero marks a character not asked yet. Nothing is asked at start-up.
std::uint32_t KnownBytesOf(char32_t character) {
    static std::array<std::uint32_t, 0x10000> known{};
    std::uint32_t& entry = known[character];
    if (entry == 0) {
        const std::string bytes = AskSystemForBytesOf(character);
        entry = static_cast<std::uint32_t>(bytes.size()) << 16;
        for (const char byte : bytes) {
            entry =
                (entry & 0xFFFF0000u) | ((entry & 0xFFu) << 8) | static_cast<unsigned char>(byte);
        }
    }
    return entry;
}

void AppendBytesOf(std::string& out, char32_t character) {
    if (character >= 0x10000 || (character >= 0xD800 && character <= 0xDFFF)) {
        out += '?';
        return;
    }
    const std::uint32_t entry = KnownBytesOf(character);
    if (entry >> 16 == 2) {
        out += static_cast<char>((entry >> 8) & 0xFF);
    }
    out += static_cast<char>(entry & 0xFF);
}

}  // namespace

std::optional<std::string> Utf8ToExactCp932(std::string_view utf8) {
    std::string cp932 = Utf8ToCp932(utf8);
    // "?" is never the second byte of a CP932 character: a "?" more than the text had is a
    // character that CP932 cannot hold.
    if (std::count(cp932.begin(), cp932.end(), '?') != std::count(utf8.begin(), utf8.end(), '?')) {
        return std::nullopt;
    }
    return cp932;
}

char32_t Cp932Form(char32_t character) {
    for (const Variant& variant : kVariants) {
        if (variant.typed == character) {
            return variant.held;
        }
    }
    return character;
}

std::string Utf8ToCp932(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        // A run of ASCII, as most of a CSV file is, goes over in one piece.
        std::size_t ascii = i;
        while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) {
            ++ascii;
        }
        if (ascii > i) {
            out.append(utf8, i, ascii - i);
            i = ascii;
            continue;
        }
        AppendBytesOf(out, Cp932Form(cp932_detail::NextCodePoint(utf8, i)));
    }
    return out;
}

namespace cp932_detail {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char32_t NextCodePoint(std::string_view utf8, std::size_t& i) {
    const auto byte = [&utf8](std::size_t at) {
        return at < utf8.size() ? static_cast<unsigned char>(utf8[at]) & 0x3Fu : 0u;
    };
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
        i += 1;
        return lead;
    }
    if (lead < 0xC0) {
        i += 1;  // a stray continuation byte: one character that no file holds
        return U'\uFFFD';
    }
    if (lead < 0xE0) {
        const char32_t c = ((lead & 0x1Fu) << 6) | byte(i + 1);
        i += 2;
        return c;
    }
    if (lead < 0xF0) {
        const char32_t c = ((lead & 0x0Fu) << 12) | (byte(i + 1) << 6) | byte(i + 2);
        i += 3;
        return c;
    }
    const char32_t c =
        ((lead & 0x07u) << 18) | (byte(i + 1) << 12) | (byte(i + 2) << 6) | byte(i + 3);
    i += 4;
    return c;
}

}  // namespace cp932_detail
}  // namespace tolvek
