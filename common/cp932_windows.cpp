#include <windows.h>

#include "common/cp932.h"
#include "common/text.h"

// The conversion through the Windows code page functions, one character at a time, so that
// an invalid byte or an unmappable character is replaced exactly as the iconv build does.

namespace tolvek {
namespace {

constexpr UINT kCodePage = 932;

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

// Decodes one UTF-8 sequence at `i` (the input is valid UTF-8) and moves past it.
char32_t NextCodePoint(std::string_view utf8, std::size_t& i) {
    const auto byte = [&utf8](std::size_t at) {
        return at < utf8.size() ? static_cast<unsigned char>(utf8[at]) & 0x3Fu : 0u;
    };
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
        i += 1;
        return lead;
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

// The Unicode character of one CP932 character, or none when the bytes are not one. The
// single bytes 0x80, 0xA0 and 0xFD-0xFF, which Windows maps to private or control characters,
// count as no character, as in the C library's table.
bool DecodeOne(const char* bytes, int length, wchar_t& out) {
    if (length == 1) {
        const unsigned char b = static_cast<unsigned char>(bytes[0]);
        if (b == 0x80 || b == 0xA0 || b >= 0xFD) {
            return false;
        }
    }
    return MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes, length, &out, 1) == 1;
}

}  // namespace

bool Cp932ConversionAvailable() {
    CPINFO info;
    return GetCPInfo(kCodePage, &info) != 0;
}

std::string Cp932ToUtf8(std::string_view cp932) {
    std::string utf8;
    utf8.reserve(cp932.size() * 3 / 2);
    for (std::size_t i = 0; i < cp932.size();) {
        const unsigned char b = static_cast<unsigned char>(cp932[i]);
        if (b < 0x80) {
            utf8 += static_cast<char>(b);
            ++i;
            continue;
        }
        const int length = IsLeadByte(b) && i + 1 < cp932.size() ? 2 : 1;
        wchar_t c = 0;
        if (!(IsLeadByte(b) && length == 1) && DecodeOne(cp932.data() + i, length, c)) {
            AppendUtf8(utf8, c);
            i += static_cast<std::size_t>(length);
        } else {
            utf8.append("\xEF\xBF\xBD");  // U+FFFD; go on at the next byte
            ++i;
        }
    }
    return utf8;
}

std::string Utf8ToCp932(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = NextCodePoint(utf8, i);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        // A character CP932 holds converts to bytes that read back as that very character; a
        // "best fit" look-alike does not.
        char bytes[2];
        BOOL usedDefault = FALSE;
        const wchar_t wide = static_cast<wchar_t>(c);
        const int length = c < 0x10000 && (c < 0xD800 || c > 0xDFFF)
                               ? WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, &wide, 1,
                                                     bytes, sizeof bytes, nullptr, &usedDefault)
                               : 0;
        wchar_t back = 0;
        if (length > 0 && !usedDefault && DecodeOne(bytes, length, back) && back == wide) {
            out.append(bytes, static_cast<std::size_t>(length));
        } else {
            out += '?';
        }
    }
    return out;
}

}  // namespace tolvek
