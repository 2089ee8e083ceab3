#pragma once
// How a player line's type field is shown: the type's name for its code, "1" to "5"; any other
// text (a hand-edited line) as it stands.

#include <QString>
#include <optional>
#include <string_view>

#include "app/cp932.h"
#include "calc/player_type.h"
#include "store/player_line.h"

namespace tolvek {

inline QString TypeText(std::string_view code) {
    if (const std::optional<int> index = TypeIndexOfCode(code)) {
        return FromCp932(PlayerTypeAt(*index).reportName);
    }
    return FromCp932(code);
}

}  // namespace tolvek
