#include "game/save/SaveBlocks.h"

#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/save/SaverLink.h"
#include "game/save/ShareDataServer.h"
#include "game/save/XmlMemoryWriter.h"
#include "game/terrain/HeightMap.h"
#include "game/world/GameStatistics.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/render/RenderView.h>

#include <pugixml.hpp>

#include <cstring>
#include <sstream>
#include <vector>

namespace QNL {

uint8_t* const textureSaveBuffer = new uint8_t[textureSaveBufferSize]();

namespace {

struct Block {
    std::string name;
    uint32_t size = 0;
    const void* data = nullptr;
    // Owners of data made for the block alone.
    std::string text;
    std::vector<uint32_t> words;
    std::vector<uint64_t> records;
};

// Serialises the document into the level buffer with a zero byte after it; false when it
// did not fit.
bool serialiseIntoLevelBuffer(const pugi::xml_document& document, Block& block) {
    xml_memory_writer writer;
    document.save(writer, "\t", pugi::format_default, pugi::encoding_utf16_le);
    if (writer.overflowed)
        return false;
    levelXmlBuffer[writer.written] = 0;
    block.size = writer.written;
    block.data = levelXmlBuffer;
    return true;
}

void produceInfo(GameMap& map, Block& block) {
    pugi::xml_document document;
    map.getLevelData(nullptr, &document);
    std::ostringstream stream;
    document.save(stream, "\t", pugi::format_default, pugi::encoding_utf16_le);
    stream.seekp(0, std::ios::end);
    if (stream.fail() || stream.bad()) {
        QLOG(2) << "info data FAIL!";
    }
    block.text = stream.str();
    block.size = static_cast<uint32_t>(block.text.size()) & ~1u;
    block.data = block.text.data();
}

// One 4-byte value a cell, x + y * N: the cell's road kind from the wanted set.
void produceRoads(GameMap& map, bool stone, Block& block) {
    Landscape* landscape = map.getLandscape();
    const uint32_t n = map.getLandSize();
    block.words.assign(static_cast<size_t>(n) * n, 0);
    if (landscape) {
        for (uint32_t y = 0; y < n; ++y)
            for (uint32_t x = 0; x < n; ++x) {
                const uint8_t kind = landscape->getRoadType(static_cast<int>(x), static_cast<int>(y));
                // Kinds 3 and 4 are the stone roads.
                if (kind != 0 && (kind >= 3) == stone)
                    block.words[x + y * n] = kind;
            }
    }
    block.size = static_cast<uint32_t>(block.words.size() * 4);
    block.data = block.words.data();
}

void produce(uint32_t key, Block& block) {
    GameMap& map = *GameMap::getInstance();
    const uint32_t n = map.getLandSize();
    switch (key) {
    case KEY_DATA_INFO:
        block.name = "INFO";
        guardedStep(QNL_HERE, "shareData(KEY_DATA_INFO)", [&] { produceInfo(map, block); });
        break;
    case KEY_DATA_PICTURE:
        block.name = "PICTURE";
        block.size = static_cast<uint32_t>(previewPictureSize);
        block.data = previewPicture;
        break;
    case KEY_DATA_LEVEL:
        block.name = "LEVEL";
        guardedStep(QNL_HERE, "shareData(KEY_DATA_LEVEL)", [&] {
            pugi::xml_document document;
            map.getLevelData(&document, nullptr);
            serialiseIntoLevelBuffer(document, block);
        });
        break;
    case KEY_DATA_FISHES:
        block.name = "FISHES";
        guardedStep(QNL_HERE, "shareData(KEY_DATA_FISHES)", [&] {
            block.records.assign(static_cast<size_t>(n) * n, 0);
            for (uint32_t y = 0; y < n; ++y)
                for (uint32_t x = 0; x < n; ++x)
                    block.records[x + y * n] = map.hasFish(x, y) ? 1 : 0;
            block.size = static_cast<uint32_t>(block.records.size() * 8);
            block.data = block.records.data();
        });
        break;
    case KEY_DATA_ROADS:
        block.name = "ROADS";
        guardedStep(QNL_HERE, "shareData(KEY_DATA_ROADS)", [&] { produceRoads(map, false, block); });
        break;
    case KEY_DATA_STONE_ROADS:
        block.name = "STONE ROADS";
        guardedStep(QNL_HERE, "shareData(KEY_DATA_STONE_ROADS)", [&] { produceRoads(map, true, block); });
        break;
    case KEY_DATA_HEIGHTS:
        block.name = "HEIGHTS";
        guardedStep(QNL_HERE, "shareData(KEY_DATA_HEIGHTS)", [&] {
            if (!map.hasLandscape())
                return;
            const std::vector<float>& heights = map.getHeightMap().getHeights();
            block.size = static_cast<uint32_t>(heights.size() * sizeof(float)) & ~3u;
            block.data = heights.data();
        });
        break;
    case BUFFER_TEXTURES_SIZE:
        block.name = "TEXTURES";
        guardedStep(QNL_HERE, "shareData(BUFFER_TEXTURES_SIZE)", [&] {
            if (static_cast<size_t>(n) * n > textureSaveBufferSize) {
                QLOG(3) << "buffer for save texture too small";
                stopProgram();
            }
            for (uint32_t y = 0; y < n; ++y)
                for (uint32_t x = 0; x < n; ++x)
                    textureSaveBuffer[x + y * n] = map.getGroundLayer(static_cast<int>(x), static_cast<int>(y));
            block.size = n * n;
            block.data = textureSaveBuffer;
        });
        break;
    case KEY_DATA_STATISTICS:
        block.name = "STATISTICS";
        guardedStep(QNL_HERE, "shareData(KEY_DATA_STATISTICS)", [&] {
            GameStatistics* statistics = GameStatistics::getInstance();
            statistics->compact();
            pugi::xml_document document;
            statistics->save(document);
            serialiseIntoLevelBuffer(document, block);
        });
        break;
    default:
        if (key >= KEY_DATA_USER_MAP && key < KEY_DATA_USER_MAP + 10) {
            const uint32_t index = key - KEY_DATA_USER_MAP;
            block.name = "USER MAP" + std::to_string(index);
            guardedStep(QNL_HERE, "shareData(KEY_DATA_USER_MAP)", [&] {
                const std::vector<std::string> names = map.getUserMapNames();
                if (index >= names.size())
                    return;
                if (const std::vector<uint8_t>* grid = map.getUserMap(names[index])) {
                    block.size = static_cast<uint32_t>(grid->size());
                    block.data = grid->data();
                }
            });
        }
        break;
    }
}

} // namespace

uint8_t* shareData(ShareDataServer& server, uint32_t key) {
    uint8_t* end = nullptr;
    guardedStep(QNL_HERE, "shareData", [&] {
        Block block;
        produce(key, block);
        QLOG(0) << "share " << block.name << " [" << block.size << "], key [" << key << "]";
        if (block.size == 0 || !block.data)
            return;
        guardedStep(QNL_HERE, "shareData(writeShareData_S)", [&] {
            server.writeShareData(key, block.data, block.size);
            QLOG(0) << "shared success";
            end = static_cast<uint8_t*>(server.view) + SaverLink::saveDataOffset + block.size;
        });
    });
    return end;
}

} // namespace QNL
