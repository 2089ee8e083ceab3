#pragma once
// The five player types. The radio index (0-4) is what the window shows, the code (1-5) is
// what the roster file stores, and the report name is what reports print.

#include <string_view>

namespace tolvek {

enum class Ability { Meet, Power, Run, Defense, None };

struct PlayerType {
    int index;
    int code;
    std::string_view caption;     // UTF-8, with the Alt mnemonic
    std::string_view reportName;  // CP932
    Ability extra;                // the ability that gains one more per count
};

inline constexpr int kPlayerTypeCount = 5;

// The type for a radio index; any index other than 0-3 is the pitcher.
const PlayerType& PlayerTypeAt(int index);

}  // namespace tolvek
