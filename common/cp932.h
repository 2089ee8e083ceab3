#pragma once
// Conversion between CP932 (Shift-JIS as Windows code page 932 defines it) and UTF-8. The data
// files hold CP932; the window's widgets work in Unicode. The same rules hold on every system:
//  - a byte that cannot begin a CP932 character, or a lead byte whose pair is not a character,
//    becomes U+FFFD, and reading goes on at the next byte;
//  - a character that CP932 cannot hold becomes one "?".
// One implementation per system, chosen by the build: the C library's iconv, or the Windows
// code page functions.

#include <string>
#include <string_view>

namespace tolvek {

// Whether this system can convert CP932 at all. Without it every Japanese character would turn
// into "?" and be saved so.
bool Cp932ConversionAvailable();

// Both conversions throw std::runtime_error when the system cannot convert CP932 at all.
std::string Cp932ToUtf8(std::string_view cp932);
// `utf8` must be valid UTF-8.
std::string Utf8ToCp932(std::string_view utf8);

}  // namespace tolvek
