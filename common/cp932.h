#pragma once
// Conversion between CP932 (Shift-JIS as Windows code page 932 defines it) and UTF-8. The data
// files hold CP932; the window's widgets work in Unicode. The same rules hold on every system:
//  - a byte that cannot begin a CP932 character, or a lead byte whose pair is not a character,
//    becomes U+FFFD, and reading goes on at the next byte;
//  - a character is stored as bytes that read back as that very character, never as a
//    look-alike's, except the Japanese variants of Cp932Form;
//  - a character that CP932 cannot hold becomes one "?".
// The system's converter does the table work, chosen by the build: the C library's iconv, or
// the Windows code page functions; the rules above are shared (cp932.cpp).

#include <optional>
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
// The CP932 bytes of `utf8` when CP932 holds every character of it exactly; none when one of
// them would become "?".
std::optional<std::string> Utf8ToExactCp932(std::string_view utf8);

// The character CP932 holds for `character`: for a Japanese variant that other systems type
// (〜 WAVE DASH, − MINUS SIGN, ‖, ¢, £, ¬) the one of the same look and meaning that code page
// 932 reads its bytes as (～, －, ∥, ￠, ￡, ￢); any other character itself.
char32_t Cp932Form(char32_t character);

}  // namespace tolvek
