#include "app/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

// The one place that talks to the C library's converter (iconv; a Windows build would use
// MultiByteToWideChar with code page 932 here instead).

namespace tolvek {
namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; returns false at an invalid or unmappable input sequence,
    // with `in` pointing at it.
    bool Convert(const char*& in, std::size_t& inLeft, std::string& out) {
        char buffer[4096];
        while (inLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            char* src = const_cast<char*>(in);
            const std::size_t rc = iconv(cd_, &src, &inLeft, &dst, &dstLeft);
            in = src;
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
                return false;
            }
        }
        return true;
    }

private:
    iconv_t cd_;
};

Converter& Decoder() {
    static Converter decoder("UTF-16LE", "CP932");
    return decoder;
}

Converter& Encoder() {
    static Converter encoder("CP932", "UTF-16LE");
    return encoder;
}

}  // namespace

QString FromCp932(std::string_view bytes) {
    bool ascii = true;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    std::string utf16;
    const char* in = bytes.data();
    std::size_t left = bytes.size();
    while (!Decoder().Convert(in, left, utf16)) {
        utf16.append("\xFD\xFF", 2);  // U+FFFD, little-endian
        ++in;                         // resynchronise on the next byte
        --left;
    }
    return QString(reinterpret_cast<const QChar*>(utf16.data()),
                   static_cast<qsizetype>(utf16.size() / 2));
}

std::string ToCp932(const QString& text) {
    std::string out;
    const char* in = reinterpret_cast<const char*>(text.utf16());
    std::size_t left = static_cast<std::size_t>(text.size()) * 2;
    while (!Encoder().Convert(in, left, out)) {
        out.push_back('?');
        // Skip one character: two UTF-16 units for a surrogate pair, else one.
        const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(in[0]) |
                                                    (static_cast<unsigned char>(in[1]) << 8));
        const std::size_t skip = (unit >= 0xD800 && unit <= 0xDBFF && left >= 4) ? 4 : 2;
        in += skip;
        left -= skip;
    }
    return out;
}

}  // namespace tolvek
