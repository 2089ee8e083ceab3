#pragma once
// The two texts that mark an empty field, as CP932 bytes. The name box and the player selector
// show them when nothing has been entered; the report and the roster compare against them
// exactly.

#include <string_view>

namespace tolvek {

// 保存用選手名（任意）
inline constexpr std::string_view kNamePlaceholder =
    "\x95\xDB\x91\xB6\x97p\x91I\x8E\xE8\x96\xBC\x81i\x94"
    "C\x88\xD3\x81j";
// 選手選択
inline constexpr std::string_view kSelectorPlaceholder = "\x91I\x8E\xE8\x91I\x91\xF0";

// True when a field's text holds a real entry: neither empty nor its placeholder.
constexpr bool IsEntered(std::string_view text, std::string_view placeholder) {
    return !text.empty() && text != placeholder;
}

}  // namespace tolvek
