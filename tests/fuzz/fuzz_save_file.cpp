// A save file as the save writer's load run reads it: the header, then every block that a
// loader takes from the file (its place and stored length from the header) and unpacks.
#include "tests/fuzz/FuzzFile.h"

#include "game/save/SaveFileHeader.h"
#include "saver/BlockRegistry.h"
#include "saver/KeyType.h"
#include "saver/Loading.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ios>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzzfile::write(data, size, ".lvl");
    SaveFile file;
    file.stream.open(path, std::ios::in | std::ios::binary);
    SaveFileHeader header;
    header.init();
    if (!header.read(file.stream))
        return 0;
    file.stream.clear();
    file.stream.seekg(0, std::ios::end);
    file.length = static_cast<uint64_t>(static_cast<int64_t>(file.stream.tellg()));
    for (const KeyType key : {KEY_DATA_INFO, KEY_DATA_LEVEL, KEY_DATA_FISHES, KEY_DATA_ROADS, KEY_DATA_STONE_ROADS,
                              KEY_DATA_HEIGHTS, KEY_DATA_TEXTURES, KEY_DATA_USER_MAP, KEY_DATA_ORE_DEPOSITS,
                              KEY_DATA_CLAY_DEPOSITS, KEY_DATA_STONE_DEPOSITS, KEY_DATA_HEADER, KEY_DATA_STATISTICS}) {
        const std::unique_ptr<BlockBuffer> stored = copyBlockFromFile(key, file, header);
        if (!stored)
            continue;
        // A block that unpacks is good.
        if (decodeBlock(key, *stored, header) && getBlockBuffer(key).state() == BlockBuffer::failed)
            std::abort();
    }
    freeBlockBuffers();
    return 0;
}
