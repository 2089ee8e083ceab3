/*
 * Keeps the player types in one constant table and hands out references into it, which stay valid
 * for the whole run.
 */
#include "calc/player_type.h"

#include <array>

namespace tolvek {
namespace {

// Lookup goes by row position, so rows must stay in index order. Byte strings are split where a
// hex digit (A, b, E) follows an escape, which would otherwise absorb it.
constexpr std::array<PlayerType, kPlayerTypeCount> kTypes{{
    // アベレージヒッター
    {0, 1, "アベ(&1)",
     "\x83"
     "A\x83x\x83\x8C\x81[\x83W\x83q\x83"
     "b\x83^\x81[",
     Ability::Meet},
    // スラッガー
    {1, 2, "スラ(&2)",
     "\x83X\x83\x89\x83"
     "b\x83K\x81[",
     Ability::Power},
    // スピードスター
    {2, 3, "スピ(&3)", "\x83X\x83s\x81[\x83h\x83X\x83^\x81[", Ability::Run},
    // 守備職人
    {3, 4, "守備(&4)",
     "\x8E\xE7\x94\xF5\x90"
     "E\x90l",
     Ability::Defense},
    // 投手
    {4, 5, "投手(&5)", "\x93\x8A\x8E\xE8", Ability::None},
}};

}  // namespace

const PlayerType& PlayerTypeAt(int index) {
    return (index >= 0 && index <= 3) ? kTypes[static_cast<std::size_t>(index)] : kTypes[4];
}

}  // namespace tolvek
