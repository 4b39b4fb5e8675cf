// World operations that the simulation step calls: the building removal with the upgrade
// replacement, the transport-ways check and the buildings' state changes. (The road texture
// and the emitters come with their subsystems.)
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/frame/EventSystem.h"
#include "game/terrain/CellRect.h"
#include "game/terrain/GameGeometry.h"
#include "game/world/Game.h"
#include "game/world/GameStatistics.h"

#include <Navigation/PathfindingA.h>
#include <engine/core/Log.h>

#include <engine/core/Guarded.h>
#include <engine/scene/Emitter.h>

#include <algorithm>
#include <cmath>

namespace QNL {

namespace {
constexpr uint32_t transportWaysPeriodMs = 2000;
} // namespace

void GameMap::updateTransportWays(uint64_t frameMs) {
    transportWaysTimer_ =
        frameMs >= transportWaysTimer_ ? 0 : transportWaysTimer_ - static_cast<uint32_t>(frameMs);
    if (transportWaysTimer_ != 0)
        return;
    transportWaysTimer_ = transportWaysPeriodMs;
    guardedStep(QNL_HERE, "GameMap.updateTransportWays", [this] {
        for (const std::shared_ptr<Building>& building : buildings_)
            building->validateTransportWays();
    });
}

void GameMap::queueBuildingRemoval(const std::shared_ptr<Building>& building) {
    if (!building)
        return;
    std::lock_guard<std::mutex> lock(buildingRemoveMutex_);
    buildingRemove_.push_back(building);
}

void GameMap::removeBuildingOnUpdate(Building& building) {
    // A building that no shared reference holds is on no list of the map.
    queueBuildingRemoval(building.weak_from_this().lock());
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
        GameStatistics::getInstance()->removeObject(old->getUID());
        removeFromConstructionQueue(old->getUID());
        setHazardMapUpdateFlag();
        // The footprint goes back to the path finder before a successor takes it again.
        updateBuildingCells(*old, false);
        if (const BuildingConfig* config = old->getConfig())
            old->paintGroundTexture(config->unbuildingNumTexture);
        buildings_.erase(at);
        if (old->hasFlag(UPGRADING)) {
            std::string name = old->getWorkMode("upgrade_name");
            if (name.empty() && old->getConfig())
                name = old->getConfig()->upgrade;
            if (!name.empty())
                createUpgradeSuccessor(*old, name);
        }
        if (pathfinder_) {
            const CellRect bounds = CellRect::boundsOf(old->area);
            pathfinder_->setCellType(bounds.x0, bounds.y0, bounds.x1, bounds.y1);
        }
    }
}

void GameMap::createUpgradeSuccessor(Building& old, const std::string& name) {
    const std::shared_ptr<Building> successor =
        createBuilding(name, old.getPos(), old.angle, old.widthCells, old.lengthCells, old.getUID());
    if (!successor)
        return;
    successor->setWorkMode("expedition_type", old.getWorkMode("expedition_type"));
    if (old.hasFlag(EXPEDITION)) {
        successor->instantlyBuild();
    } else {
        if (old.hasFlag(UPGRADE_PENDING))
            successor->setFlag(UPGRADE_PENDING);
        successor->setFlag(COMPLETE);
        successor->setWorkMode("upgrade_inv", old.getWorkMode("upgrade_inv"));
        successor->setState(BUILDING_CONSTRUCTION);
        successor->releaseMaterialsGroup();
        successor->updateModel();
        successor->refreshPrefab();
        for (uint32_t i = old.getWorkerCount(); i-- > 0;) {
            const std::shared_ptr<LiveObject> member = old.getWorker(i);
            if (Human* worker = dynamic_cast<Human*>(member.get()))
                if (worker->getWorkHouse() == &old)
                    worker->setWorkHouse(successor.get());
        }
        successor->build(1);
        queueConstruction(successor->getUID(), false);
    }
    if (successor->hasLuaMethod("takeAwayWindowFrom"))
        successor->luaCall("takeAwayWindowFrom", static_cast<const ILuaClass*>(&old));
    Game& game = Game::instance();
    if (game.getSelectedObject() == old.getUID())
        game.selectObject(successor->getUID());
}

std::shared_ptr<Building> GameMap::createBuilding(const std::string& name, const D3DXVECTOR2& position,
                                                  float angle, int32_t width, int32_t length, ObjectUID uid,
                                                  const std::vector<TerramorphingCell>* terramorphing,
                                                  const pugi::xml_node* node, uint32_t version) {
    std::shared_ptr<Building> building;
    guardedStep(QNL_HERE, "GameMap.createBuilding", [&] {
        GameConfig* gameConfig = GameConfig::getInstance();
        const BuildingConfig* config = nullptr;
        if (!name.empty() && name != "Terramorphing") {
            if (!gameConfig->hasBuildingCfg(name)) {
                QLOG(0) << "build not found [" << name << "]";
                return;
            }
            config = &gameConfig->getBuildingCfg(name);
        }
        const bool cells = config && config->isCellsBuilding();
        building = std::make_shared<Building>(config, position, uid, cells || !config ? width : 1,
                                              cells || !config ? length : 1, angle);
        if (terramorphing)
            building->setTerramorphing(terramorphing);
        building->initBuilding();
        if (building->getType() == Road)
            addRoad(building);
        else
            addBuilding(building);
        updateBuildingCells(*building, true);
        if (node)
            building->load(*node, version);
        building->clearGrass();
        building->createGround();
        building->updateWorldGeometry();
        addEventUID(9, std::string(), building->getUID());
    });
    return building;
}

void GameMap::updateAllRoadsTexture() {}

void GameMap::updateBuildSmokeEmitter(float) {}

void GameMap::updateEmitter(uint64_t frameMs) {
    const float seconds = static_cast<float>(frameMs) * 0.001f;
    for (const std::shared_ptr<Building>& building : buildings_)
        if (building->emitter)
            building->emitter->update(seconds);
}

void GameMap::onBuildingStateChanged(Building* building, unsigned int oldState, unsigned int newState) {
    if (oldState != newState)
        addEventUID(43, building->getName(), building->getUID());
    if (building->getType() == Decorate && (oldState == BUILDING_BUILT || newState == BUILDING_BUILT))
        decorationsChanged = true;
}

void splitRangeAtZero(float a, float b, float& underWater, float& aboveWater) {
    const float lo = std::min(a, b), hi = std::max(a, b);
    if (lo < 0.0f && hi > 0.0f) {
        underWater = -lo;
        aboveWater = hi;
    } else if (lo < 0.0f) {
        underWater = std::fabs(lo - hi);
        aboveWater = 0.0f;
    } else {
        underWater = 0.0f;
        aboveWater = std::fabs(lo - hi);
    }
}

bool isLiveObjectAvailable(LiveObject* object, bool noRider) {
    if (!object || object->haveImportantTask() || object->isDieStatus() || object->isDieingTask())
        return false;
    Human* citizen = dynamic_cast<Human*>(object);
    if (citizen && citizen == Game::instance().getWorkerControlled())
        return false;
    return !(noRider && citizen && citizen->getSaddleAnimal());
}

} // namespace QNL
