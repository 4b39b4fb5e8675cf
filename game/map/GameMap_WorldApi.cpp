// World operations that the simulation step calls. (Stand-ins for the map's world API: the
// building removal with the upgrade replacement, the transport-ways timer and the camera
// animation's script call are real; the profession counts, the houses' happiness, the child
// relocations, the road texture and the emitters come with their subsystems.)
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/config/GameConfig.h"
#include "game/terrain/GameGeometry.h"
#include "game/world/GameStatistics.h"

#include <engine/core/Guarded.h>

#include <algorithm>

namespace QNL {

namespace {
constexpr uint32_t transportWaysPeriodMs = 2000;
} // namespace

void GameMap::refreshProfessionalCounts() {}

void GameMap::updateTransportWays(uint64_t frameMs) {
    transportWaysTimer_ = frameMs >= transportWaysTimer_ ? 0 : transportWaysTimer_ - static_cast<uint32_t>(frameMs);
    if (transportWaysTimer_ == 0)
        transportWaysTimer_ = transportWaysPeriodMs;
}

void GameMap::updateHousesHappiness(uint64_t) {}

void GameMap::realRelocateChild() {}

void GameMap::queueBuildingRemoval(const std::shared_ptr<Building>& building) {
    if (!building)
        return;
    std::lock_guard<std::mutex> lock(buildingRemoveMutex_);
    buildingRemove_.push_back(building);
}

void GameMap::realRemoveBuildings() {
    ObjectList<Building> removals;
    {
        std::lock_guard<std::mutex> lock(buildingRemoveMutex_);
        removals.swap(buildingRemove_);
    }
    for (const std::shared_ptr<Building>& old : removals) {
        const auto at = std::find(buildings_.begin(), buildings_.end(), old);
        if (at == buildings_.end()) {
            const auto road = std::find(roads_.begin(), roads_.end(), old);
            if (road == roads_.end())
                continue;
            roads_.erase(road);
            // A road with flag bit 1 frees its cells; any other writes them again.
            updateBuildingCells(*old, (old->flags.load() & 2u) == 0);
            continue;
        }
        buildings_.erase(at);
        GameStatistics::getInstance()->removeObject(old->getUID());
        removeFromConstructionQueue(old->getUID());
        setHazardMapUpdateFlag();
        if (!old->upgradeStarted())
            continue;
        const std::string name = old->getWorkMode("upgrade_name");
        if (name.empty())
            continue;
        auto replacement = std::make_shared<Building>(&GameConfig::getInstance()->getBuildingCfg(name));
        const D3DXVECTOR3 position = old->getPos3D();
        replacement->setPos3D(position.x, position.y, position.z);
        replacement->angle = old->angle;
        replacement->setWorkMode("expedition_type", old->getWorkMode("expedition_type"));
        const bool instant = (old->flags.load() & Building::flagInstantBuild) != 0;
        replacement->state = instant ? 4 : 1;
        addBuilding(replacement);
        if (!instant)
            queueConstruction(replacement->getUID(), false);
    }
}

void GameMap::updateAllRoadsTexture() {}

void GameMap::updateBuildSmokeEmitter(float) {}

void GameMap::updateEmitter(uint64_t) {}

} // namespace QNL
