#pragma once
// What the two implementations of the CP932 conversion share. Only the cp932 sources include
// this.

#include <string>
#include <string_view>

namespace tolvek::cp932_detail {

// The system's CP932 bytes for one character (not ASCII, in the basic plane), or nothing when
// the system has none. The system may give a look-alike's bytes: the caller checks them.
std::string SystemBytes(char32_t character);

// Appends `character` as UTF-8.
void AppendUtf8(std::string& out, char32_t character);

// Decodes the UTF-8 sequence at `i` (the input is valid UTF-8) and moves past it.
char32_t NextCodePoint(std::string_view utf8, std::size_t& i);

}  // namespace tolvek::cp932_detail
