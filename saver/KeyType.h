// Block keys shared by the game and the save writer, and their display names.
#pragma once

#include <cstdint>
#include <string>

using KeyType = uint32_t;

inline constexpr KeyType KEY_DATA_INIT = 0;
inline constexpr KeyType KEY_DATA_INFO = 1;
inline constexpr KeyType KEY_DATA_PICTURE = 2;
inline constexpr KeyType KEY_DATA_LEVEL = 3;
inline constexpr KeyType KEY_DATA_FISHES = 4;
inline constexpr KeyType KEY_DATA_ROADS = 5;
inline constexpr KeyType KEY_DATA_STONE_ROADS = 6;
inline constexpr KeyType KEY_DATA_HEIGHTS = 7;
inline constexpr KeyType KEY_DATA_TEXTURES = 8;
inline constexpr KeyType KEY_DATA_USER_MAP = 9; // user maps 9 to 18; a load asks for all as 9
inline constexpr KeyType KEY_DATA_USER_MAP_LAST = 18;
inline constexpr KeyType KEY_DATA_END = 100;
inline constexpr KeyType KEY_DATA_ORE_DEPOSITS = 101;
inline constexpr KeyType KEY_DATA_CLAY_DEPOSITS = 102;
inline constexpr KeyType KEY_DATA_STONE_DEPOSITS = 103;
inline constexpr KeyType KEY_DATA_HEADER = 104;
inline constexpr KeyType KEY_DATA_STATISTICS = 105;

// The name a block carries in the log: "INFO", "USER MAP3", "UNKNOWN"...
std::string blockName(KeyType key);
