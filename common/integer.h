#pragma once
// Signed 32-bit integers as users type them and as the data files hold them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvek {

// Reads an integer the way every number box and settings value is read: leading spaces are
// skipped; then either an optional sign and decimal digits up to the end, within the signed
// 32-bit range, or a hexadecimal number introduced by "$", "x", "X", "0x" or "0X" (no sign,
// at most eight significant digits, taken as a signed 32-bit value, so FFFFFFFF is -1).
// Anything else - empty text, trailing characters or blanks, full-width digits, a value out
// of range - does not read.
std::optional<std::int32_t> ReadInteger(std::string_view text);

// Plain decimal: "-" for negatives, no plus sign, no leading zeros, no grouping.
std::string DecimalText(std::int32_t value);

// Sums and products wrap around silently, as 32-bit registers do. Computed in unsigned
// arithmetic so that the wrap is defined behaviour.
constexpr std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t WrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

}  // namespace tolvek
