// The two brackets around every way a map comes into being, and the map of a saved level.
#include "game/map/GameMap.h"

#include "game/config/GameInfo.h"
#include "game/config/ResourceSourceConfig.h"
#include "game/render/Landscape.h"
#include "game/save/SaveBlocks.h"
#include "game/world/Game.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

#include <cstring>
#include <utility>
#include <vector>

namespace QNL {

namespace mapinit {

// Codes of the saved-data initialisation.
constexpr int initOk = 0;
constexpr int initNoFishes = 6;

// Path cell types of the two road kinds.
constexpr uint8_t roadCellType = 2;
constexpr uint8_t stoneRoadCellType = 4;

} // namespace mapinit

bool isBigResource(const ResourceSourceConfig& config) {
    return !isSmallResourceType(config.resourceClass);
}

void GameMap::startMapInitialization() {
    guardedStep(QNL_HERE, "GameMap.startMapInitialization", [this] {
        QLOG(0) << "startMapInitialization";
        const StartGameInfo& start = Game::instance().getGameInfo().startGameInfo;
        // The land's bit sets, landscape, resource grids, path finder, agents and building
        // grids, all of the land size.
        createLandscape(start.landSize, start.generationCode, start.mountainsType);
    });
}

void GameMap::finishMapInitialization() {
    guardedStep(QNL_HERE, "GameMap.finishMapInitialization", [this] {
        QLOG(0) << "finishMapInitialization";
        // A clear hazard map: the hazard job fills it only once a building asks.
        initUpkeepGrids(landSize_);
        const int side = static_cast<int>(landSize_);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                refreshCellPassability(x, y);
        QLOG(0) << "start pathfinding build";
        pathfinder_->build();
        QLOG(0) << "end pathfinding build";
    });
}

int GameMap::initMap(LandscapeBlockSource& data, uint32_t landSize) {
    int result = mapinit::initOk;
    guardedStep(QNL_HERE, "GameMap.initMap(3)", [&] {
        QLOG(0) << "initMap";
        GameInfo& info = Game::instance().getGameInfo();
        info.startGameInfo.landSize = landSize;
        info.followLandSize();
        startMapInitialization();
        const size_t side = landSize;
        bool fishes = false;
        guardedStep(QNL_HERE, "GameMap.initMap(fishesData)", [&] {
            std::vector<uint8_t> bytes;
            if (!data.waitData(KEY_DATA_FISHES, bytes))
                return;
            std::lock_guard<std::mutex> lock(fishMutex_);
            const size_t bitBytes = fishGrid_.size() * sizeof(uint64_t);
            if (bytes.size() == side * side * sizeof(uint64_t)) {
                // The save writer's layout: one 64-bit record per vertex, non-zero for a fish.
                for (size_t v = 0; v < side * side; ++v) {
                    uint64_t record = 0;
                    std::memcpy(&record, &bytes[v * sizeof(uint64_t)], sizeof(record));
                    if (record != 0)
                        fishGrid_[v / 64] |= uint64_t{1} << (v % 64);
                }
            } else if (bytes.size() > bitBytes) {
                QLOG(2) << "ERROR! fish block of " << bytes.size() << " bytes is longer than the land's "
                        << bitBytes;
                return;
            } else {
                std::memcpy(fishGrid_.data(), bytes.data(), bytes.size());
            }
            fishes = true;
        });
        if (!fishes) {
            result = mapinit::initNoFishes;
            return;
        }
        guardedStep(QNL_HERE, "GameMap.initMap(landscape)", [&] { result = landscape_->load(data); });
        if (result != mapinit::initOk)
            return;
        // Path cells from the loaded built kinds, not the corner bits: a road marked beside a
        // road of another kind loses a corner bit, and roads around a free cell cover its four.
        std::vector<uint8_t> roadTypes(side * side, 0);
        for (const auto& [kind, type] : {std::make_pair(uint8_t{1}, mapinit::roadCellType),
                                         std::make_pair(uint8_t{2}, mapinit::stoneRoadCellType)})
            for (const uint32_t cell : landscape_->getRoadCells(kind))
                if (cell < roadTypes.size())
                    roadTypes[cell] = type;
        for (size_t y = 0; y + 1 < side; ++y)
            for (size_t x = 0; x + 1 < side; ++x)
                guardedStep(QNL_HERE, "GameMap.initMap(roads)", [&] {
                    const size_t v = x + y * side;
                    const uint64_t bit = uint64_t{1} << (v % 64);
                    if ((fishGrid_[v / 64] & bit) != 0 &&
                        landscape_->getCellHeight(static_cast<int>(x), static_cast<int>(y)) > 0.0f)
                        fishGrid_[v / 64] &= ~bit;
                    const uint8_t type = roadTypes[v];
                    if (type == 0)
                        return;
                    const int cx = static_cast<int>(x), cy = static_cast<int>(y);
                    pathfinder_->setCellType(cx, cy, type);
                    clearGrassHeight(cx, cy, cx + 1, cy + 1);
                });
        finishMapInitialization();
    });
    return result;
}

} // namespace QNL
