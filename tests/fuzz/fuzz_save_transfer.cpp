// The blocks the game places in the shared memory during a save, as the save writer takes them
// in, compresses them and writes the file; a file written must then load back block for block.
// The first byte is the user-map count (0 to 10), then blocks follow as a key byte (0 to 19
// as they are, 20 and above as 100 and on; 100 ends the transfer), a two-byte length and the
// bytes. A key equal to the one before is not taken, as in the run.
#include "tests/fuzz/FuzzFile.h"

#include "game/save/SaveFileHeader.h"
#include "saver/BlockBuffer.h"
#include "saver/BlockRegistry.h"
#include "saver/Compression.h"
#include "saver/KeyType.h"
#include "saver/Loading.h"
#include "saver/SaveWriter.h"
#include "saver/Saving.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ios>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const KeyType compressedKeys[SaveWriter::blockCount] = {
    KEY_DATA_LEVEL,   KEY_DATA_FISHES,   KEY_DATA_ROADS,    KEY_DATA_STONE_ROADS,
    KEY_DATA_HEIGHTS, KEY_DATA_TEXTURES, KEY_DATA_USER_MAP, KEY_DATA_STATISTICS};

Bytes contents(KeyType key) {
    const BlockBuffer& buffer = getBlockBuffer(key);
    return buffer.data() ? Bytes(buffer.data(), buffer.data() + buffer.size()) : Bytes();
}

// Takes the blocks of the input; false when one cannot be stored (the run ends there).
bool takeBlocks(const uint8_t* data, size_t size, uint32_t userMapCount) {
    KeyType lastKey = KEY_DATA_INIT;
    size_t at = 1;
    while (at + 3 <= size) {
        const KeyType key = data[at] < 20 ? data[at] : KEY_DATA_END + (data[at] - 20u);
        const size_t length = std::min<size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
        at += 3;
        if (key == KEY_DATA_END)
            break;
        if (key != lastKey && !takeBlock(key, data + at, static_cast<uint32_t>(length), userMapCount))
            return false;
        lastKey = key;
        at += length;
    }
    return true;
}

// Reads the written file as the load run does and compares every block with what was taken.
void expectLoadsBack(const std::string& path, const Bytes (&taken)[SaveWriter::blockCount], const Bytes& info) {
    SaveFile file;
    file.stream.open(path, std::ios::in | std::ios::binary);
    SaveFileHeader header;
    header.init();
    if (!header.read(file.stream))
        std::abort();
    file.stream.clear();
    file.stream.seekg(0, std::ios::end);
    file.length = static_cast<uint64_t>(static_cast<int64_t>(file.stream.tellg()));
    const auto loaded = [&file, &header](KeyType key) {
        const std::unique_ptr<BlockBuffer> stored = copyBlockFromFile(key, file, header);
        if (!stored)
            return Bytes();
        if (!decodeBlock(key, *stored, header) || getBlockBuffer(key).state() != BlockBuffer::good)
            std::abort();
        return contents(key);
    };
    for (int block = 0; block < SaveWriter::blockCount; ++block)
        if (loaded(compressedKeys[block]) != taken[block])
            std::abort();
    if (loaded(KEY_DATA_INFO) != info)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint32_t userMapCount = data[0] % 11;
    if (takeBlocks(data, size, userMapCount)) {
        Bytes taken[SaveWriter::blockCount];
        for (int block = 0; block < SaveWriter::blockCount; ++block)
            taken[block] = contents(compressedKeys[block]);
        const Bytes info = contents(KEY_DATA_INFO);

        const std::string& path = fuzzfile::path(".lvltmp");
        removeFileIfExists(path);
        BlockBuffer& picture = getBlockBuffer(KEY_DATA_PICTURE);
        SaveWriter writer(path, getBlockBuffer(KEY_DATA_INFO).data(), picture.data(), picture.size());
        writer.header.infoSize = getBlockBuffer(KEY_DATA_INFO).size();
        writer.header.landSize = 16;
        for (int block = 0; block < SaveWriter::blockCount; ++block) {
            SaveBlockEntry& entry = writer.entry(SaveWriter::Block(block));
            compressBlockJob(compressedKeys[block], entry.unpackedSize, entry.storedSize, writer.dataRefs[block],
                             writer.results[block]);
        }
        if (writer.write())
            expectLoadsBack(path, taken, info);
        removeFileIfExists(path);
    }
    freeBlockBuffers();
    return 0;
}
