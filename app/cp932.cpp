/*
 * Converts between CP932 bytes and QString with UTF-8 as the middle step, because the shared
 * converters work on UTF-8 while widgets hold UTF-16.
 */
#include "app/cp932.h"

#include "common/cp932.h"

namespace tolvek {

QString FromCp932(std::string_view bytes) {
    bool ascii = true;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Bytes below 0x80 map one to one, so such text, the empty view included, skips the converter;
    // one higher byte sends the whole text through it.
    if (ascii) {
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    const std::string utf8 = Cp932ToUtf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToCp932(const QString& text) {
    // Qt writes a lone surrogate as U+FFFD, which CP932 cannot hold either.
    const QByteArray utf8 = text.toUtf8();
    return Utf8ToCp932(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

std::optional<std::string> ToExactCp932(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return Utf8ToExactCp932(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace tolvek
