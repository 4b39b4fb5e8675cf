// The blocks of a save: each produced from the running map and placed into the saver
// link's region, one at a time, on the thread that runs the save transfer.
#pragma once

#include <cstdint>

class ShareDataServer;

namespace QNL {

enum SaveBlockKey : uint32_t {
    KEY_DATA_INFO = 1,
    KEY_DATA_PICTURE = 2,
    KEY_DATA_LEVEL = 3,
    KEY_DATA_FISHES = 4,
    KEY_DATA_ROADS = 5,
    KEY_DATA_STONE_ROADS = 6,
    KEY_DATA_HEIGHTS = 7,
    BUFFER_TEXTURES_SIZE = 8,
    KEY_DATA_USER_MAP = 9,
    KEY_DATA_END = 100,
    KEY_DATA_STATISTICS = 105,
};

constexpr uint32_t textureSaveBufferSize = 0x800000;
// The landscape's per-cell layer bytes of a save.
extern uint8_t* const textureSaveBuffer;

// Produces the block of the key, logs "share <name> [<size>], key [<key>]", writes it into
// the region (size and data first, the key last) and logs "shared success". Returns the
// region byte after the data, or null when the key produced no bytes (a document too large
// for the level buffer among them); the region is then untouched.
uint8_t* shareData(ShareDataServer& server, uint32_t key);

} // namespace QNL
