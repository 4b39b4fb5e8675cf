// What the map does after the land changed under its objects, and the snap of a point onto
// the navigation.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/render/UndergrowthLayer.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/world/GameResource.h"
#include "game/world/ResourceOut.h"

#include <Navigation/MapQuadTree.h>

#include <cstdint>
#include <mutex>

namespace QNL {

namespace {

constexpr float snapSearchRadius = 0.75f;
constexpr uint32_t snapAnyIsland = 0xFFFF;
constexpr float snapSampleStep = 0.05f;
constexpr float sunkenBuildingHeight = -10.0f;

} // namespace

void GameMap::refreshAfterTerrainChange() {
    for (ResourceGridBase* grid : {smallResourceGrid.get(), bigResourceGrid.get()})
        if (grid)
            grid->initResources();
    {
        std::lock_guard<std::mutex> lock(growingSmallNewMutex_);
        for (const auto& growing : resourcesGrowingSmallNew_)
            growing->onTransform();
    }
    {
        std::lock_guard<std::mutex> lock(resourceSourcesNewMutex_);
        for (const auto& source : resourceSourcesNew_)
            if (source)
                source->onTransform();
    }
    {
        std::lock_guard<std::mutex> lock(growingSmallMutex_);
        for (const auto& growing : resourcesGrowingSmall_)
            growing->onTransform();
    }
    for (const std::shared_ptr<ResourceOut>& pile : resourceOuts_)
        pile->onTransform();
    {
        // Piles made but not yet taken in stand on the changed land too.
        std::lock_guard<std::mutex> lock(resourceOutNewMutex_);
        for (const auto& queued : resourceOutNew_)
            queued.first->onTransform();
    }
    for (const std::shared_ptr<Building>& building : buildings_) {
        building->onTransform();
        building->updateModel();
        // Sunk out of reach: the whole construction progress goes.
        if (building->getPos3D().y < sunkenBuildingHeight)
            building->build(INT32_MIN);
    }
    requestUndergrowthHeights();
}

bool GameMap::snapToNavigationNode(D3DXVECTOR3& position) const {
    const MapQuadTree* tree = landscape_ ? getQuadTree() : nullptr;
    if (!tree)
        return false;
    D3DXVECTOR2 nearest(position.x, position.z);
    if (!tree->findNearestNode(snapSearchRadius, D3DXVECTOR2(position.x, position.z), &nearest, snapAnyIsland,
                               snapSampleStep))
        return false;
    position.x = nearest.x;
    position.z = nearest.y;
    return true;
}

} // namespace QNL
