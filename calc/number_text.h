#pragma once
// What a number box makes of the characters it receives. Digits typed with a Japanese input
// method, or copied from a Japanese page or spreadsheet, are often full-width (８０, －５);
// no number reads them, so a box takes them in their half-width form.

#include <string>
#include <string_view>

namespace tolvek {

// `text` (UTF-16, as the boxes hold it) with each full-width digit ０-９ and each full-width
// minus (－, and − as Japanese text encodes the same character) replaced by its half-width
// form; every other character is kept as it is.
std::u16string WithHalfWidthDigits(std::u16string_view text);

}  // namespace tolvek
