#include <windows.h>

#include "common/cp932.h"
#include "common/cp932_internal.h"
#include "common/text.h"

// The conversion through the Windows code page functions, one character at a time, so that
// an invalid byte is replaced exactly as the iconv build does.

namespace tolvek {
namespace {

constexpr UINT kCodePage = 932;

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
            cp932_detail::AppendUtf8(utf8, c);
            i += static_cast<std::size_t>(length);
        } else {
            utf8.append("\xEF\xBF\xBD");  // U+FFFD; go on at the next byte
            ++i;
        }
    }
    return utf8;
}

namespace cp932_detail {

std::string SystemBytes(char32_t character) {
    // Without best fit: a look-alike's bytes are no answer.
    char bytes[2];
    BOOL usedDefault = FALSE;
    const wchar_t wide = static_cast<wchar_t>(character);
    const int length = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes,
                                           sizeof bytes, nullptr, &usedDefault);
    if (length <= 0 || usedDefault) {
        return {};
    }
    return std::string(bytes, static_cast<std::size_t>(length));
}

}  // namespace cp932_detail
}  // namespace tolvek
