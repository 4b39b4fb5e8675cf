// The blocks of a save: each produced from the running map and placed into the saver
// link's region, one at a time, on the thread that runs the save transfer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// One block of a save: made from the running map on the main thread, handed to the save
// writer later from any one thread. Its bytes are its own, or one of the save's fixed buffers
// (the preview, the level XML buffer, the layer bytes, the kept copies of the heights and the
// user maps), which hold them until the next save.
struct SaveBlock {
    uint32_t key = 0;
    std::string name;
    uint32_t size = 0;
    const void* data = nullptr;
    // Work left for the hand-over (spreading a snapshot out into the block's own bytes), so
    // that the main thread only takes the snapshot; it sets data.
    std::function<void(SaveBlock&)> finish;
    bool ready() const { return size != 0 && (data != nullptr || finish); }
    // Owners of data made for the block alone.
    std::string text;
    std::vector<uint32_t> words;
    std::vector<uint64_t> records;
};

// Builds the level document from the map and serialises it into the level XML buffer, with a
// zero byte after it; the bytes written, or 0 when it did not fit. Main thread, while no
// simulation job runs.
uint32_t writeLevelDocument();
// Produces the block of the key from the map; not ready when it has no bytes (a document too
// large for the level buffer among them). Main thread, while no simulation job runs.
SaveBlock produceSaveBlock(uint32_t key);
// Finishes the block, logs "share <name> [<size>], key [<key>]", writes a ready block into
// the region (size and data first, the key last) and logs "shared success". Returns the
// region byte after the data, or null when the block is not ready; the region is then
// untouched.
uint8_t* placeSaveBlock(ShareDataServer& server, SaveBlock& block);

} // namespace QNL
