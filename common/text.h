#pragma once
// Byte-string rules for CP932 text. Lengths and positions count bytes; positions start at 1
// and 0 means "not found", so that results read the same as the positions users see in files.

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvek {

// First byte of a CP932 double-byte character.
constexpr bool IsLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Position of the first occurrence of `pattern` in `text`, by exact bytes. An occurrence that
// would begin on the second byte of a double-byte character does not count. 0 when there is
// none, or when either text is empty.
std::size_t Search(std::string_view text, std::string_view pattern);

// True when `text` begins with a non-empty `pattern`.
bool BeginsWith(std::string_view text, std::string_view pattern);

// Replaces every occurrence of `pattern`, left to right. After each replacement the search
// resumes in the input behind the occurrence, so inserted text is never searched again and
// occurrences never overlap. An empty pattern leaves the text unchanged.
std::string ReplaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement);

}  // namespace tolvek
