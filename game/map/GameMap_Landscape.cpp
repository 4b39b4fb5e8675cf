// The level's landscape and its height map.
#include "game/map/GameMap.h"

#include "game/render/Landscape.h"
#include "game/terrain/HeightMap.h"
#include "game/terrain/PathfinderInfo.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/world/LiveObject.h"

#include <Navigation/PathAgentManager.h>

namespace QNL {

void GameMap::createLandscape(uint32_t size, uint32_t generationCode, int32_t mountainsType) {
    std::unique_ptr<Landscape> landscape(
        new Landscape(static_cast<uint16_t>(size), generationCode, static_cast<uint32_t>(mountainsType)));
    {
        std::lock_guard<std::mutex> lock(landscapeMutex_);
        landscape_.swap(landscape);
    }
    followLandSize(landscape_->getLandSize());
    // One map quad tree at a time: the old path finder and its agents go before the new ones
    // are made.
    deletePathAgentManager();
    pathfinder_.reset();
    pathfinder_.reset(new PathfindingA(pathfinderInfo_.get(), static_cast<int32_t>(size) - 1,
                                       static_cast<int32_t>(size) - 1));
    agentManager_.reset(new PathAgentManager(pathfinder_.get()));
    createBuildingGrids();
}

void GameMap::releaseLandscape() {
    // The path finder, the agents and the ways task's searches were made for this land.
    deletePathAgentManager();
    buildingsWaysTask_.clear();
    pathfinder_.reset();
    followLandSize(0);
    std::unique_ptr<Landscape> landscape;
    std::lock_guard<std::mutex> lock(landscapeMutex_);
    landscape_.swap(landscape);
}

void GameMap::deletePathAgentManager() {
    if (!agentManager_)
        return;
    // Live objects that outlive the manager keep no pointer into it.
    for (PathAgent* agent : agentManager_->getAgents())
        if (agent->owner)
            agent->owner->forgetPathAgent();
    agentManager_.reset();
}

void GameMap::followLandSize(uint16_t size) {
    landSize_ = size;
    if (size != 0)
        createResourceGrids(size);
    initUpkeepGrids(size);
    noUndergrowthBits_.assign((static_cast<size_t>(size) * size + 63) / 64, 0);
    std::lock_guard<std::mutex> lock(fishMutex_);
    // The fish grid follows the land: one clear bit per sample.
    fishGrid_.assign((static_cast<size_t>(size) * size + 63) / 64, 0);
}

float GameMap::getTerrainHeight(float x, float z) const {
    return landscape_ ? landscape_->getHeightMap().getHeight(x, z) : -10.0f;
}

bool GameMap::finishHeightMapGeneration() {
    std::lock_guard<std::mutex> lock(landscapeMutex_);
    return landscape_ && Landscape::finishHeightMapGeneration();
}

HeightMap& GameMap::getHeightMap() const {
    return landscape_->getHeightMap();
}

} // namespace QNL
