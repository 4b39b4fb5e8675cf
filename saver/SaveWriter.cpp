#include "saver/SaveWriter.h"

#include "saver/SaveLog.h"
#include "saver/Saving.h"
#include "saver/TestHooks.h"

#include <plat/win.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace {

const char* const summaryLabels[SaveWriter::blockCount] = {
    "\tLEVEL compressed len ",       "\tFISHES compressed len ",    "\tROADS compressed len ",
    "\tSTONE ROADS compressed len ", "\tHEIGHTS compressed len ",   "\tTEXTURES compressed len ",
    "\tUSER MAPS compressed len ",   "\tSTATISTICS compressed len "};

const char* const errorLabels[SaveWriter::blockCount] = {
    "\tLEVEL result ",   "\tFISHES result ",   "\tROADS result ",    "\tROADS STONE result ",
    "\tHEIGHTS result ", "\tTEXTURES result ", "\tUSER MAP result ", "\tSTATISICS result "};

// The order of the per-block log lines.
const SaveWriter::Block logOrder[SaveWriter::blockCount] = {
    SaveWriter::LEVEL,       SaveWriter::FISHES,   SaveWriter::HEIGHTS,   SaveWriter::ROADS,
    SaveWriter::STONE_ROADS, SaveWriter::TEXTURES, SaveWriter::USER_MAPS, SaveWriter::STATISTICS};

// Stops the run for a test that kills the writer while it writes.
void stallForTest(std::ofstream& file) {
    file.flush();
    SAVELOG << "TEST: stall while writing";
    for (int i = 0; i < 600; ++i)
        Sleep(100);
}

} // namespace

SaveWriter::SaveWriter(std::string path, const uint8_t* infoData, const uint8_t* pictureData,
                       uint32_t pictureLength)
    : path_(std::move(path)), infoData_(infoData), pictureData_(pictureData) {
    header.init();
    header.pictureSize = pictureLength;
}

SaveBlockEntry& SaveWriter::entry(Block block) {
    switch (block) {
    case LEVEL:
        return header.level;
    case FISHES:
        return header.fishes;
    case ROADS:
        return header.roads;
    case STONE_ROADS:
        return header.stoneRoads;
    case HEIGHTS:
        return header.heights;
    case TEXTURES:
        return header.textures;
    case USER_MAPS:
        return header.userMaps;
    default:
        return header.statistics;
    }
}

void SaveWriter::logSummary() {
    for (Block block : logOrder)
        SAVELOG << summaryLabels[block] << entry(block).storedSize << " of " << entry(block).unpackedSize
                << " (result: " << results[block] << ")";
}

void SaveWriter::logErrors() {
    SAVELOG << "SAVE ERROR!";
    for (Block block : logOrder)
        SAVELOG << errorLabels[block] << results[block] << ", compress len: " << entry(block).storedSize;
}

bool SaveWriter::dataIsGood(bool fileCreated) {
    if (!fileCreated)
        return false;
    for (int block = 0; block < blockCount; ++block) {
        const SaveBlockEntry& e = entry(Block(block));
        const bool mayBeEmpty = block == USER_MAPS && e.unpackedSize == 0;
        if ((e.storedSize == 0 && !mayBeEmpty) || results[block] != 0)
            return false;
        if (e.storedSize != 0 && !dataRefs[block])
            return false;
    }
    // Every offset must fit its word.
    uint64_t end = uint64_t(SaveFileHeader::size) + header.pictureSize + header.infoSize;
    for (int block = 0; block < blockCount; ++block)
        end += entry(Block(block)).storedSize;
    return end <= UINT32_MAX;
}

void SaveWriter::fillOffsets() {
    header.pictureOffset = SaveFileHeader::size;
    header.infoOffset = header.pictureOffset + header.pictureSize;
    header.level.offset = header.infoOffset + header.infoSize;
    header.fishes.offset = header.level.offset + header.level.storedSize;
    header.roads.offset = header.fishes.offset + header.fishes.storedSize;
    header.stoneRoads.offset = header.roads.offset + header.roads.storedSize;
    header.heights.offset = header.stoneRoads.offset + header.stoneRoads.storedSize;
    header.textures.offset = header.heights.offset + header.heights.storedSize;
    header.oreDeposits.offset = header.textures.offset + header.textures.storedSize;
    header.userMaps.offset = header.oreDeposits.offset + header.oreDeposits.storedSize;
    header.statistics.offset = header.userMaps.offset + header.userMaps.storedSize;
}

bool SaveWriter::write() {
    logSummary();

    std::ofstream file(path_, std::ios::out | std::ios::binary | std::ios::trunc);
    const int openError = errno;
    const bool created = !path_.empty() && file.is_open();
    if (created)
        SAVELOG << "SAVE FILE CREATED";
    else
        SAVELOG << "CAN'T CREATE SAVE FILE ("
                << std::generic_category().message(path_.empty() ? ENOENT : openError) << ")";

    if (dataIsGood(created)) {
        SAVELOG << "WRITE SAVE DATA";
        fillOffsets();
        SAVELOG << "write header";
        file.write(reinterpret_cast<const char*>(&header), SaveFileHeader::size);
        logStreamState(file);
        const std::string fault = writeFaultHook();
        if (fault == "stall")
            stallForTest(file);
        else if (fault == "fail")
            file.setstate(std::ios::badbit);

        struct Chunk {
            const char* label;
            const uint8_t* data;
            uint32_t length;
        };
        const Chunk chunks[] = {
            {"imageData", pictureData_, header.pictureSize},
            {"infoDoc", infoData_, header.infoSize},
            {"docSaveData", dataRefs[LEVEL], header.level.storedSize},
            {"fishesData", dataRefs[FISHES], header.fishes.storedSize},
            {"roadsData", dataRefs[ROADS], header.roads.storedSize},
            {"roadsStoneData", dataRefs[STONE_ROADS], header.stoneRoads.storedSize},
            {"heightsData", dataRefs[HEIGHTS], header.heights.storedSize},
            {"texturesData", dataRefs[TEXTURES], header.textures.storedSize},
            {"userMapsData", dataRefs[USER_MAPS], header.userMaps.storedSize},
            {"statisticsData", dataRefs[STATISTICS], header.statistics.storedSize},
        };
        for (const Chunk& chunk : chunks) {
            SAVELOG << "write " << chunk.label << " " << chunk.length << " bytes";
            if (chunk.length > 0)
                file.write(reinterpret_cast<const char*>(chunk.data), chunk.length);
            logStreamState(file);
        }
        // A file that was not written whole never takes the place of a save.
        file.flush();
        file.close();
        success = !file.fail();
        if (!success) {
            SAVELOG << "ERROR! Can't write save file";
            removeFileIfExists(path_);
        }
    } else {
        logErrors();
        if (file.is_open())
            file.close();
        removeFileIfExists(path_);
        success = false;
    }
    SAVELOG << "WRITE SAVE DATA END";
    return success;
}
