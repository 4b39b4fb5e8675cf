// The landscape's blocks of a saved level: roads, stone roads, heights, deposits of older
// saves and layers; and the layer block of a save.
#include "game/render/Landscape.h"

#include "game/map/GameMap.h"
#include "game/terrain/HeightMap.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

namespace QNL {

namespace {

constexpr uint32_t keyOreDeposits = 101;
constexpr uint32_t keyClayDeposits = 102;
constexpr uint32_t keyStoneDeposits = 103;
// The old layer layout: two 32-bit words per cell, the layer in the first one's low byte.
constexpr size_t oldLayerBytesPerCell = 8;

// Copies a block of exactly target's byte size over target: noData without a block,
// badSize when its size differs, 0 when copied.
template <class Element>
int32_t copyBlock(LandscapeBlockSource& data, uint32_t key, std::vector<Element>& target, int32_t noData,
                  int32_t badSize) {
    std::vector<uint8_t> bytes;
    if (!data.waitData(key, bytes))
        return noData;
    if (bytes.size() != target.size() * sizeof(Element))
        return badSize;
    std::memcpy(target.data(), bytes.data(), bytes.size());
    return 0;
}

// A road block: the road array's own bits, copied over target (kinds stays empty); or the
// save's one 32-bit kind per cell, x + y * N, returned in kinds for the caller to mark.
int32_t copyRoadBlock(LandscapeBlockSource& data, uint32_t key, CellBits& target, size_t cells,
                      std::vector<uint32_t>& kinds, int32_t noData, int32_t badSize) {
    std::vector<uint8_t> bytes;
    if (!data.waitData(key, bytes))
        return noData;
    if (bytes.size() == target.size() * sizeof(uint32_t)) {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        return 0;
    }
    if (bytes.size() != cells * sizeof(uint32_t))
        return badSize;
    kinds.resize(cells);
    std::memcpy(kinds.data(), bytes.data(), bytes.size());
    return 0;
}

} // namespace

int32_t Landscape::load(LandscapeBlockSource& data) {
    GameMap* map = GameMap::getInstance();
    oreDeposits = map->createUserMap("ore_deposits");
    stoneDeposits = map->createUserMap("stone_deposits");
    clayDeposits = map->createUserMap("clay_deposits");
    const uint32_t version = data.getVersion();
    if (version < 4)
        return loadOldVersion;
    const size_t cells = static_cast<size_t>(size) * size;
    int32_t result = 0;

    guardedStep(QNL_HERE, "Landscape.load(roads)", [&] {
        std::vector<uint32_t> roadKindsSaved, stoneKindsSaved;
        result = copyRoadBlock(data, KEY_DATA_ROADS, roadCells, cells, roadKindsSaved, loadNoRoads, loadBadRoads);
        if (result == 0)
            result = copyRoadBlock(data, KEY_DATA_STONE_ROADS, stoneRoadCells, cells, stoneKindsSaved,
                                   loadNoStoneRoads, loadBadStoneRoads);
        if (result != 0)
            return;
        // A block of bits holds the corners of its built roads only: a cell whose four corners
        // are all in the road bits is a road (kind 1), else one whose four are all in the stone
        // road bits a stone road (kind 2); the map makes its road cells from these kinds.
        // The bits stay as saved; the planned roads come back with their road objects.
        std::vector<uint32_t> builtRoads[2];
        if (roadKindsSaved.empty() || stoneKindsSaved.empty())
            for (int32_t y = 1; y + 1 < size; ++y)
                for (int32_t x = 1; x + 1 < size; ++x) {
                    const size_t cell = static_cast<size_t>(x) + static_cast<size_t>(y) * size;
                    if (roadKindsSaved.empty() && hasAllCorners(roadCells, cell, size))
                        builtRoads[0].push_back(static_cast<uint32_t>(cell));
                    else if (stoneKindsSaved.empty() && hasAllCorners(stoneRoadCells, cell, size))
                        builtRoads[1].push_back(static_cast<uint32_t>(cell));
                }
        // Each saved kind marks its cell as the road edit did; a value that is no kind marks
        // the block's own (road, stone road).
        const std::pair<const std::vector<uint32_t>*, uint8_t> saved[2] = {{&roadKindsSaved, 1},
                                                                           {&stoneKindsSaved, 2}};
        std::vector<std::pair<uint32_t, uint8_t>> marks;
        for (const auto& [kinds, own] : saved)
            for (size_t cell = 0; cell < kinds->size(); ++cell)
                if (const uint32_t kind = (*kinds)[cell])
                    marks.emplace_back(static_cast<uint32_t>(cell), kind <= 4 ? static_cast<uint8_t>(kind) : own);
        std::lock_guard<std::mutex> lock(mutex);
        for (uint8_t kind = 1; kind <= 2; ++kind)
            for (const uint32_t cell : builtRoads[kind - 1]) {
                roadKinds[cell] = kind;
                roadLists[kind - 1].push_back(cell);
            }
        markRoadCells(marks);
    });
    if (result != 0)
        return result;
    guardedStep(QNL_HERE, "Landscape.load(heightMap)", [&] {
        std::vector<float> heights(heightMap->getHeights().size());
        result = copyBlock(data, KEY_DATA_HEIGHTS, heights, loadNoHeights, loadBadHeights);
        if (result != 0)
            return;
        // A height that is no finite number makes the block as bad as one of a wrong size; the
        // land keeps its heights.
        if (!std::all_of(heights.begin(), heights.end(), [](float h) { return std::isfinite(h); })) {
            QLOG(2) << "Landscape.load: heights that are no numbers";
            result = loadBadHeights;
            return;
        }
        std::copy(heights.begin(), heights.end(), heightMap->getHeights().begin());
    });
    if (result != 0)
        return result;

    std::vector<uint8_t>* deposits[3] = {oreDeposits, stoneDeposits, clayDeposits};
    if (version == 5) {
        guardedStep(QNL_HERE, "Landscape.load(deposits)", [&] {
            std::vector<uint32_t> packed(cells);
            result = copyBlock(data, keyOreDeposits, packed, loadNoDeposits, loadBadDeposits);
            if (result != 0)
                return;
            for (size_t i = 0; i < cells; ++i)
                for (int k = 0; k < 3; ++k)
                    if (deposits[k] && i < deposits[k]->size())
                        (*deposits[k])[i] = static_cast<uint8_t>(packed[i] >> (24 - 8 * k));
        });
    } else if (version == 4) {
        guardedStep(QNL_HERE, "Landscape.load(deposits old)", [&] {
            const uint32_t keys[3] = {keyOreDeposits, keyStoneDeposits, keyClayDeposits};
            const int32_t codes[3][2] = {{loadNoDeposits, loadBadDeposits},
                                         {loadNoStoneDeposits, loadBadStoneDeposits},
                                         {loadNoClayDeposits, loadBadClayDeposits}};
            for (int k = 0; k < 3 && result == 0; ++k) {
                std::vector<uint8_t> grid(cells);
                result = copyBlock(data, keys[k], grid, codes[k][0], codes[k][1]);
                if (result == 0 && deposits[k] && deposits[k]->size() == cells)
                    *deposits[k] = grid;
            }
        });
    }
    if (result != 0)
        return result;

    initQuadsOrintation();
    calculateNormals();

    std::vector<uint8_t> layers;
    if (!data.waitData(KEY_DATA_LAYERS, layers))
        return loadNoLayers;
    if (layers.size() == cells) {
        guardedStep(QNL_HERE, "Landscape.load(textures)", [&] {
            std::memcpy(layerMap.data(), layers.data(), cells);
            for (int32_t y = 0; y < size; ++y)
                for (int32_t x = 0; x < size; ++x) {
                    const uint8_t road = roadLayerAt(x, y);
                    if (road != 0)
                        layerMap[static_cast<size_t>(x) + static_cast<size_t>(y) * size] = road;
                }
        });
    } else {
        // The old layout needs two words per cell; a shorter block would be read past its end.
        if (layers.size() < cells * oldLayerBytesPerCell)
            return loadShortLayers;
        guardedStep(QNL_HERE, "Landscape.load(textures old)", [&] {
            for (size_t i = 0; i < cells; ++i) {
                const uint8_t layer = layers[i * oldLayerBytesPerCell];
                if (layerMap[i] != layer)
                    layerMapChanged = true;
                layerMap[i] = layer;
            }
        });
    }
    init();
    return loadOk;
}

bool Landscape::hasAllCorners(const CellBits& bits, size_t cell, size_t side) {
    for (const size_t corner : {cell, cell + 1, cell + side, cell + side + 1})
        if (corner / 32 >= bits.size() || !testBit(bits, corner))
            return false;
    return true;
}

uint32_t Landscape::saveTextures() {
    const size_t cells = static_cast<size_t>(size) * size;
    if (cells > layerSaveBufferSize) {
        QLOG_STOP << "buffer for save texture too small";
    }
    std::memcpy(layerSaveBuffer, layerMap.data(), cells);
    return static_cast<uint32_t>(cells);
}

} // namespace QNL
