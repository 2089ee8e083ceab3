#pragma once
// Japanese names in CP932, as a league holds them, for the benchmarks' rosters.

#include <array>

// 佐藤 鈴木 高橋 田中 伊藤 渡辺 山本 中村 小林 加藤
inline constexpr std::array<const char*, 10> kFamilyNames = {"\x8D\xB2\x93\xA1",
                                                             "\x97\xE9\x96\xD8",
                                                             "\x8D\x82\x8B\xB4",
                                                             "\x93"
                                                             "c\x92\x86",
                                                             "\x88\xC9\x93\xA1",
                                                             "\x93n\x95\xD3",
                                                             "\x8ER\x96{",
                                                             "\x92\x86\x91\xBA",
                                                             "\x8F\xAC\x97\xD1",
                                                             "\x89\xC1\x93\xA1"};
// 太郎 翔 大輝 蓮 陽斗 悠真 結衣 葵 美咲 健太
inline constexpr std::array<const char*, 10> kGivenNames = {
    "\x91\xBE\x98Y",    "\xE3\xC4",        "\x91\xE5\x8BP",    "\x98@",
    "\x97z\x93l",       "\x97I\x90^",      "\x8C\x8B\x88\xDF", "\x88\xA8",
    "\x94\xFC\x8D\xE7", "\x8C\x92\x91\xBE"};
