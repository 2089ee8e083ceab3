// ReadInteger against a reference reader written from the rules alone: spaces, then a decimal
// number with an optional sign, or a hexadecimal one after "$", "x", "X", "0x" or "0X".

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/integer.h"
#include "fuzz/check.h"

namespace {

// The whole digit run must be of the given base; the value is built in 64 bits and judged at
// the end, so nothing here can overflow before the check (at most 10 decimal digits or 8
// significant hexadecimal ones get that far).
std::optional<std::int32_t> Reference(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::string_view rest = text.substr(i);

    std::string_view hex;
    bool isHex = false;
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        isHex = true, hex = rest.substr(2);
    } else if (rest.starts_with("$") || rest.starts_with("x") || rest.starts_with("X")) {
        isHex = true, hex = rest.substr(1);
    }
    if (isHex) {
        if (hex.empty())
            return std::nullopt;
        const std::string digits = "0123456789abcdef";
        std::uint64_t value = 0;
        std::size_t significant = 0;
        for (const char c : hex) {
            char lower = c;
            if (c >= 'A' && c <= 'F')
                lower = static_cast<char>(c - 'A' + 'a');
            const std::size_t d = digits.find(lower);
            if (d == std::string::npos)
                return std::nullopt;
            if (significant > 0 || d > 0)
                ++significant;
            if (significant > 8)
                return std::nullopt;
            value = value * 16 + d;
        }
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }

    bool negative = false;
    if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty())
        return std::nullopt;
    std::size_t start = 0;
    while (start + 1 < rest.size() && rest[start] == '0')
        ++start;  // leading zeros are fine
    const std::string_view digits = rest.substr(start);
    for (const char c : rest) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    if (digits.size() > 10)
        return std::nullopt;
    const std::int64_t magnitude = std::strtoll(std::string(digits).c_str(), nullptr, 10);
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> got = tolvek::ReadInteger(text);
    TOLVEK_FUZZ_CHECK(got == Reference(text));
    // Decimal text reads back as the same value.
    TOLVEK_FUZZ_CHECK(!got || tolvek::ReadInteger(tolvek::DecimalText(*got)) == got);
    return 0;
}
