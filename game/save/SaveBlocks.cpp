#include "game/save/SaveBlocks.h"

#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/save/LevelSections.h"
#include "game/save/SaveDocumentArena.h"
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
#include <utility>
#include <vector>

namespace QNL {

uint8_t* const textureSaveBuffer = new uint8_t[textureSaveBufferSize]();

namespace {

// The heights' and the user maps' copies, kept from one save to the next (saves run one at a
// time): a save copies into memory that it already holds instead of fresh pages.
std::vector<uint8_t>& keptCopy(uint32_t key) {
    static std::vector<uint8_t>* const kept = new std::vector<uint8_t>[KEY_DATA_USER_MAP + 10];
    return kept[key];
}

void copyIntoKept(const void* data, size_t size, SaveBlock& block) {
    std::vector<uint8_t>& kept = keptCopy(block.key);
    const auto* first = static_cast<const uint8_t*>(data);
    kept.assign(first, first + size);
    block.size = static_cast<uint32_t>(kept.size());
    block.data = kept.data();
}

// Serialises the document into the block's own text with a zero byte after it, not counted.
void serialiseIntoText(const pugi::xml_document& document, SaveBlock& block) {
    std::ostringstream stream;
    document.save(stream, "\t", pugi::format_default, pugi::encoding_utf16_le);
    block.text = stream.str();
    block.size = static_cast<uint32_t>(block.text.size());
    block.text.push_back('\0');
    block.data = block.text.data();
}

void produceInfo(GameMap& map, SaveBlock& block) {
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

// One 4-byte value a cell, x + y * N: the cell's road kind, built or planned, of the plain
// roads (1, 3) or the stone roads (2, 4). The cell lists are taken now, the grid is spread out
// when the block is handed over.
void produceRoads(GameMap& map, bool stone, SaveBlock& block) {
    const uint32_t n = map.getLandSize();
    std::vector<std::pair<uint8_t, std::vector<uint32_t>>> kinds;
    static const uint8_t roadKinds[2][2] = {{1, 3}, {2, 4}};
    if (Landscape* landscape = map.getLandscape())
        for (const uint8_t kind : roadKinds[stone ? 1 : 0])
            kinds.emplace_back(kind, landscape->getRoadCells(kind));
    // A road queued in the last step gets its kind from the next removal step (built, or
    // none for one marked for removal), which also takes it out of the saved buildings.
    std::vector<std::pair<uint32_t, uint8_t>> built = map.getRoadCellsAtRemoval();
    block.size = n * n * 4;
    block.finish = [n, stone, kinds = std::move(kinds), built = std::move(built)](SaveBlock& b) {
        b.words.assign(static_cast<size_t>(n) * n, 0);
        for (const auto& [kind, cells] : kinds)
            for (const uint32_t cell : cells)
                if (cell < b.words.size())
                    b.words[cell] = kind;
        for (const auto& [cell, kind] : built)
            if (cell < b.words.size())
                b.words[cell] = (kind == roadKinds[1][0]) == stone ? kind : 0;
        b.data = b.words.data();
    };
}

// One 8-byte value a cell, x + y * N: 1 where fish live. The bits are taken now.
void produceFishes(GameMap& map, SaveBlock& block) {
    const uint32_t n = map.getLandSize();
    block.size = n * n * 8;
    block.finish = [n, bits = map.getFishBits()](SaveBlock& b) {
        b.records.assign(static_cast<size_t>(n) * n, 0);
        for (size_t cell = 0; cell < b.records.size() && cell / 64 < bits.size(); ++cell)
            b.records[cell] = (bits[cell / 64] >> (cell % 64)) & 1u;
        b.data = b.records.data();
    };
}

void produce(uint32_t key, SaveBlock& block) {
    block.key = key;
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
            block.size = writeLevelDocument();
            block.data = block.size != 0 ? levelXmlBuffer : nullptr;
        });
        break;
    case KEY_DATA_FISHES:
        block.name = "FISHES";
        guardedStep(QNL_HERE, "shareData(KEY_DATA_FISHES)", [&] { produceFishes(map, block); });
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
            copyIntoKept(heights.data(), heights.size() * sizeof(float), block);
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
                    textureSaveBuffer[x + y * n] =
                        map.getGroundLayer(static_cast<int>(x), static_cast<int>(y));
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
            // Its own bytes: the level document holds the level buffer until it is sent.
            serialiseIntoText(document, block);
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
                if (const std::vector<uint8_t>* grid = map.getUserMap(names[index]))
                    copyIntoKept(grid->data(), grid->size(), block);
            });
        }
        break;
    }
}

} // namespace

uint32_t writeLevelDocument() {
    // The arena before the document: the document's memory goes back before it closes.
    SaveDocumentArena arena;
    pugi::xml_document document;
    GameMap* map = GameMap::getInstance();
    map->getLevelData(&document, nullptr);
    // What the last step queued for the next one: the creations, which a load queues again,
    // and the removals, whose buildings a load would bring back.
    guardedStep(QNL_HERE, "writeLevelDocument(queued creations)", [&] { saveQueuedCreations(*map, document); });
    guardedStep(QNL_HERE, "writeLevelDocument(queued removals)", [&] { leaveOutLeavingBuildings(*map, document); });
    xml_memory_writer writer;
    document.save(writer, "\t", pugi::format_default, pugi::encoding_utf16_le);
    if (writer.overflowed)
        return 0;
    levelXmlBuffer[writer.written] = 0;
    return writer.written;
}

SaveBlock produceSaveBlock(uint32_t key) {
    SaveBlock block;
    guardedStep(QNL_HERE, "shareData", [&] { produce(key, block); });
    return block;
}

uint8_t* placeSaveBlock(ShareDataServer& server, SaveBlock& block) {
    uint8_t* end = nullptr;
    guardedStep(QNL_HERE, "shareData", [&] {
        if (block.finish) {
            guardedStep(QNL_HERE, "shareData(finish)", [&] { block.finish(block); });
            block.finish = nullptr;
        }
        QLOG(0) << "share " << block.name << " [" << block.size << "], key [" << block.key << "]";
        if (!block.data)
            return;
        guardedStep(QNL_HERE, "shareData(writeShareData_S)", [&] {
            if (!server.writeShareData(block.key, block.data, block.size)) {
                QLOG(2) << "ERROR! " << block.name << " [" << block.size << "] does not fit the channel";
                return;
            }
            QLOG(0) << "shared success";
            end = static_cast<uint8_t*>(server.view) + SaverLink::saveDataOffset + block.size;
        });
    });
    return end;
}

} // namespace QNL
