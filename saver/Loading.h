// The load run: reads a save file's header, unpacks its blocks on thirteen loader threads
// and serves them to the game, one request at a time, over the shared memory.
#pragma once

#include "saver/BlockBuffer.h"
#include "saver/KeyType.h"

#include <game/save/SaveFileHeader.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

// The open save file shared by the loaders; fileLock serialises positioning and reading.
struct SaveFile {
    std::ifstream stream;
    uint64_t length = 0;
};

// Where a block lies: header fields read as offset, stored length (0: stored raw) and
// unpacked length. False for a key the file has no place for (the picture among them).
struct BlockLocation {
    uint32_t offset;
    uint32_t stored;
    uint32_t unpacked;
};
bool blockLocation(KeyType key, const SaveFileHeader& header, BlockLocation& location);

// True when the game ended the load with key 100.
bool loadSaveFile(const std::string& path);

// Loader thread body for one key.
void loadBlockJob(KeyType key, SaveFile& file, const SaveFileHeader& header);
// A new, unregistered buffer with the block's stored bytes; null when there are none.
std::unique_ptr<BlockBuffer> copyBlockFromFile(KeyType key, SaveFile& file, const SaveFileHeader& header);
// Unpacks the stored bytes into the key's registered buffer.
bool decodeBlock(KeyType key, const BlockBuffer& stored, const SaveFileHeader& header);
