#include "saver/KeyType.h"

std::string blockName(KeyType key) {
    switch (key) {
    case KEY_DATA_INIT:
        return "DATA INIT";
    case KEY_DATA_INFO:
        return "INFO";
    case KEY_DATA_PICTURE:
        return "PICTURE";
    case KEY_DATA_LEVEL:
        return "LEVEL";
    case KEY_DATA_FISHES:
        return "FISHES";
    case KEY_DATA_ROADS:
        return "ROADS";
    case KEY_DATA_STONE_ROADS:
        return "STONE ROADS";
    case KEY_DATA_HEIGHTS:
        return "HEIGHTS";
    case KEY_DATA_TEXTURES:
        return "TEXTURES";
    case KEY_DATA_END:
        return "DATA_END";
    case KEY_DATA_ORE_DEPOSITS:
        return "ORE DEPOSITS";
    case KEY_DATA_CLAY_DEPOSITS:
        return "CLAY DEPOSITS";
    case KEY_DATA_STONE_DEPOSITS:
        return "STONE DEPOSITS";
    case KEY_DATA_HEADER:
        return "HEADER";
    case KEY_DATA_STATISTICS:
        return "STATISTICS";
    default:
        break;
    }
    if (key >= KEY_DATA_USER_MAP && key <= 19)
        return "USER MAP" + std::to_string(key - KEY_DATA_USER_MAP);
    return "UNKNOWN";
}
