// The 172-byte header that starts every save file, and its reader. Built into the game and
// into the save writer alike. The record's memory layout is the file layout (little-endian
// words), so the whole record is written and sent as 172 bytes at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>

// Where one block lies in the save file: its offset from the start of the file, the bytes
// it occupies there and its length once unpacked (0: the block is empty).
struct SaveBlockEntry {
    uint32_t offset;
    uint32_t storedSize;
    uint32_t unpackedSize;
};

struct SaveFileHeader {
    static constexpr uint32_t currentVersion = 10;
    static constexpr uint32_t oldestReadableVersion = 4;
    static constexpr uint32_t size = 172;

    uint32_t version;
    uint32_t pictureOffset;
    uint32_t pictureSize;
    uint32_t infoOffset;
    uint32_t infoSize;
    SaveBlockEntry level;
    uint32_t landSize;
    SaveBlockEntry fishes;
    SaveBlockEntry reserved;
    SaveBlockEntry roads;
    SaveBlockEntry stoneRoads;
    SaveBlockEntry heights;
    SaveBlockEntry textures;
    SaveBlockEntry oreDeposits;
    SaveBlockEntry clayDeposits;
    SaveBlockEntry stoneDeposits;
    SaveBlockEntry userMaps;
    SaveBlockEntry statistics;
    uint8_t valid;
    uint8_t padding[3];

    // Version 10, every other byte 0.
    void init();

    // Reads the header from the start of a file opened for binary reading and checks the
    // offsets of the blocks the file's version has against the file's length. False for a
    // file shorter than the header, a version outside 4 to 10 (valid is then 0) or an offset
    // at or past the end. Words the version lacks keep the values init() gave them; sizes
    // are not checked. The stream is left after the last word read.
    bool read(std::istream& file);
};

static_assert(sizeof(SaveFileHeader) == SaveFileHeader::size, "the header record is the file layout");
static_assert(offsetof(SaveFileHeader, landSize) == 32 && offsetof(SaveFileHeader, roads) == 60 &&
                  offsetof(SaveFileHeader, userMaps) == 144 && offsetof(SaveFileHeader, statistics) == 156 &&
                  offsetof(SaveFileHeader, valid) == 168,
              "field offsets of the save file");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "save files hold little-endian words");
