#include "calc/number_text.h"

namespace tolvek {
namespace {

constexpr char16_t kFullWidthZero = u'\uFF10';
constexpr char16_t kFullWidthNine = u'\uFF19';
constexpr char16_t kFullWidthHyphenMinus = u'\uFF0D';
// JIS X 0208's minus, which Shift-JIS and EUC-JP decoders other than Windows' give as this
// mathematical minus rather than as the full-width hyphen-minus.
constexpr char16_t kMinusSign = u'\u2212';

char16_t HalfWidth(char16_t unit) {
    if (unit >= kFullWidthZero && unit <= kFullWidthNine) {
        return static_cast<char16_t>(u'0' + (unit - kFullWidthZero));
    }
    if (unit == kFullWidthHyphenMinus || unit == kMinusSign) {
        return u'-';
    }
    return unit;
}

}  // namespace

std::u16string WithHalfWidthDigits(std::u16string_view text) {
    // The characters replaced are single UTF-16 units and no surrogate is one of them, so a
    // unit-by-unit pass keeps every other character, surrogate pairs included, intact.
    std::u16string result(text);
    for (char16_t& unit : result) {
        unit = HalfWidth(unit);
    }
    return result;
}

}  // namespace tolvek
