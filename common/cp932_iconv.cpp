#include <iconv.h>

#include <cerrno>
#include <stdexcept>

#include "common/cp932.h"
#include "common/cp932_internal.h"

// The conversion through the C library's iconv.

namespace tolvek {
namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (!valid()) {
            // Converting nothing would turn every character into "?", silently and for good
            // once a file is saved.
            throw std::runtime_error(std::string("no converter from ") + from + " to " + to);
        }
    }
    ~Converter() { iconv_close(cd_); }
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

// UTF-8 on the Unicode side: the C library converts it without loading a module of its own.
Converter& Decoder() {
    static Converter decoder("UTF-8", "CP932");
    return decoder;
}

Converter& Encoder() {
    static Converter encoder("CP932", "UTF-8");
    return encoder;
}

}  // namespace

bool Cp932ConversionAvailable() {
    try {
        Decoder();
        Encoder();
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

std::string Cp932ToUtf8(std::string_view cp932) {
    std::string utf8;
    utf8.reserve(cp932.size() * 3 / 2);
    const char* in = cp932.data();
    std::size_t left = cp932.size();
    while (!Decoder().Convert(in, left, utf8)) {
        utf8.append("\xEF\xBF\xBD");  // U+FFFD
        ++in;                         // resynchronise on the next byte
        --left;
    }
    return utf8;
}

namespace cp932_detail {

std::string SystemBytes(char32_t character) {
    std::string utf8;
    AppendUtf8(utf8, character);
    std::string bytes;
    const char* in = utf8.data();
    std::size_t left = utf8.size();
    return Encoder().Convert(in, left, bytes) ? bytes : std::string();
}

}  // namespace cp932_detail
}  // namespace tolvek
