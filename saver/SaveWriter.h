// The context of one save file: the header, the stored form of every compressed block and
// the writing of the file under its temporary name.
#pragma once

#include <game/save/SaveFileHeader.h>

#include <cstdint>
#include <string>

class SaveWriter {
public:
    // The compressed blocks, in the order of their result codes and data references.
    enum Block { LEVEL, FISHES, ROADS, STONE_ROADS, HEIGHTS, TEXTURES, USER_MAPS, STATISTICS, blockCount };

    SaveWriter(std::string path, const uint8_t* infoData, const uint8_t* pictureData, uint32_t pictureLength);

    // The header entry that a compressed block's lengths go to.
    SaveBlockEntry& entry(Block block);

    // Writes the header and the blocks into the file at the path when every block is good;
    // otherwise writes nothing and removes what was created. Sets and returns the success flag.
    bool write();

    SaveFileHeader header;
    int results[blockCount] = {};
    const uint8_t* dataRefs[blockCount] = {};
    bool success = false;

private:
    bool dataIsGood(bool fileCreated);
    void fillOffsets();
    void logSummary();
    void logErrors();

    std::string path_;
    const uint8_t* infoData_;
    const uint8_t* pictureData_;
};
