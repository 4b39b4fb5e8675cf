// The removal step of the map update: queued roads become road cells and kinds for good or
// free their cells, queued buildings leave the lists and the grids, and a building whose
// upgrade finished is replaced by its successor under the same UID.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/BuildingConfig.h"
#include "game/render/Landscape.h"
#include "game/terrain/GameGeometry.h"
#include "game/world/Game.h"
#include "game/world/GameStatistics.h"
#include "game/ui/WindowProfessions.h"

#include <Navigation/PathfindingA.h>
#include <engine/core/Guarded.h>
#include <engine/core/TakeWhole.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace QNL {

namespace {

constexpr int32_t removalTypeRoad = 12;
constexpr uint32_t removalFlagMarked = 0x2;
constexpr const char* removalStoneRoad = "Stone_road";

constexpr const char* removalUnderKey = "under_road";
constexpr const char* removalUnderPlain = "Road";

bool isMarkedForRemoval(const Building& building) {
    return (building.flags.load() & removalFlagMarked) != 0;
}

// A planned stone road laid over a finished plain road gives that road back when it leaves
// unbuilt, unless a building has taken the cell since.
bool restoresPlainRoad(const GameMap& map, const Building& road) {
    return road.getState() != BUILDING_BUILT && road.getWorkMode(removalUnderKey) == removalUnderPlain &&
           map.getCellType(road.area.x0, road.area.y0) == PathfindingA::cellRoadInConstruction;
}

// The built kind that the removal step gives a road's cell, 0 when it frees the cell: only a
// built road stays as road cells; one removed or demolished before it was built frees its
// cell as a deleted one does, instead of leaving it planned without an object, or gives back
// the plain road it was laid over.
uint8_t roadKindAtRemoval(const GameMap& map, const Building& road) {
    if (restoresPlainRoad(map, road))
        return 1;
    if (isMarkedForRemoval(road) || road.getState() != BUILDING_BUILT)
        return 0;
    const BuildingConfig* config = road.getConfig();
    return config && config->getName() == removalStoneRoad ? 2 : 1;
}

// An upgraded building queued again (twice in one step, or later by a holder of the old one)
// finds its successor under its UID: the construction order, statistics and ground are the
// successor's now.
bool replacedBySuccessor(const GameMap& map, const std::shared_ptr<Building>& building) {
    if (building->getType() == removalTypeRoad)
        return false;
    const std::shared_ptr<Building> holder = map.findBuilding(building->getUID());
    if (!holder || holder == building)
        return false;
    const ObjectList<Building>& buildings = map.getBuildings();
    return std::find(buildings.begin(), buildings.end(), building) == buildings.end();
}

} // namespace

void GameMap::removeRoadEntry(const std::shared_ptr<Building>& road) {
    const bool restored = restoresPlainRoad(*this, *road);
    const uint8_t kind = roadKindAtRemoval(*this, *road);
    const int32_t x0 = road->area.x0, y0 = road->area.y0;
    guardedStep(QNL_HERE, "GameMap.realRemoveBuildings(road updateBuildingCells)", [&] {
        if (!restored)
            updateBuildingCells(*road, kind != 0);
        else if (pathfinder_)
            pathfinder_->setCellType(x0, y0, PathfindingA::cellRoad);
    });
    guardedStep(QNL_HERE, "GameMap.realRemoveBuildings(road updateRoadTexture)", [&] {
        if (kind != 0 && landscape_)
            landscape_->setRoadType(x0, y0, kind);
        addUpdatingZone(x0, y0);
    });
    guardedStep(QNL_HERE, "GameMap.realRemoveBuildings(road addUpdatingZone)", [&] {
        if (pathfinder_)
            pathfinder_->setCellType(x0, y0, road->area.x1, road->area.y1);
    });
    guardedStep(QNL_HERE, "GameMap.realRemoveBuildings(road)", [&] {
        const auto at = std::find(roads_.begin(), roads_.end(), road);
        if (at != roads_.end()) {
            {
                std::lock_guard<std::mutex> lock(roadsListMutex_);
                roads_.erase(at);
            }
            updateProfessionsCount();
            return;
        }
        // A road filed with the buildings (addBuilding takes any kind) leaves from there.
        const auto misfiled = std::find(buildings_.begin(), buildings_.end(), road);
        if (misfiled != buildings_.end()) {
            std::lock_guard<std::mutex> lock(buildingsListMutex_);
            buildings_.erase(misfiled);
        }
    });
}

void GameMap::removeBuildingEntry(const std::shared_ptr<Building>& old) {
    guardedStep(QNL_HERE, "GameMap.realRemoveBuildings(building)", [&] {
        GameStatistics::getInstance()->removeObject(old->getUID());
        setHazardMapUpdateFlag();
        updateBuildingCells(*old, false);
        if (const BuildingConfig* config = old->getConfig())
            old->paintGroundTexture(config->unbuildingNumTexture);
        const auto at = std::find(buildings_.begin(), buildings_.end(), old);
        if (at == buildings_.end())
            return;
        {
            std::lock_guard<std::mutex> lock(buildingsListMutex_);
            buildings_.erase(at);
        }
        if (old->hasFlag(UPGRADING)) {
            std::string name = old->getWorkMode("upgrade_name");
            if (name.empty() && old->getConfig())
                name = old->getConfig()->upgrade;
            if (!name.empty())
                createUpgradeSuccessor(*old, name);
        }
        if (pathfinder_)
            pathfinder_->setCellType(static_cast<int32_t>(old->area.rectX0), static_cast<int32_t>(old->area.rectY0),
                                     static_cast<int32_t>(old->area.rectX1), static_cast<int32_t>(old->area.rectY1));
        // Counted with the successor in place of the old building.
        updateProfessionsCount();
    });
}

void GameMap::realRemoveBuildings() {
    // The list is taken whole: what the step itself queues (a successor placed over a planned
    // road deletes that road) waits for the next step instead of deadlocking this one.
    ObjectList<Building> removals = takeWhole(buildingRemoveMutex_, buildingRemove_);
    guardedStep(QNL_HERE, "GameMap.realRemoveBuildings", [&] {
        for (const std::shared_ptr<Building>& entry : removals) {
            const std::shared_ptr<Building> building = entry;
            if (!building || replacedBySuccessor(*this, building))
                continue;
            removeFromConstructionQueue(building->getUID());
            if (building->getType() == removalTypeRoad)
                removeRoadEntry(building);
            else
                removeBuildingEntry(building);
        }
    });
    guardedStep(QNL_HERE, "GameMap.realRemoveBuildings(clear)", [&] { removals.clear(); });
}

void GameMap::createUpgradeSuccessor(Building& old, const std::string& name) {
    const std::shared_ptr<Building> successor =
        createBuilding(name, old.getPos(), old.angle, static_cast<int32_t>(old.getWidthDefault()),
                       static_cast<int32_t>(old.getLengthDefault()), old.getUID());
    if (!successor)
        return;
    const std::string expedition = old.getWorkMode("expedition_type");
    if (!expedition.empty())
        successor->setWorkMode("expedition_type", expedition);
    if (old.hasFlag(EXPEDITION)) {
        // Finished at once: nothing is left for builders to take from the queue.
        successor->instantlyBuild();
        removeFromConstructionQueue(successor->getUID());
    } else {
        if (old.hasFlag(UPGRADE_PENDING))
            successor->setFlag(UPGRADE_PENDING);
        successor->setFlag(COMPLETE);
        successor->setWorkMode("upgrade_inv", old.getWorkMode("upgrade_inv"));
        successor->setCurrentState(BUILDING_CONSTRUCTION);
        successor->releaseMaterialsGroup();
        successor->updateModel();
        successor->refreshPrefab();
        // A worker that does not leave the old building (no citizen behind the entry, or
        // one that works elsewhere) must not stall the hand-over.
        for (uint32_t count = old.getWorkerCount(); count > 0;) {
            const std::shared_ptr<LiveObject> member = old.getWorker(0);
            Human* worker = dynamic_cast<Human*>(member.get());
            if (worker)
                worker->setWorkHouse(successor.get());
            const uint32_t left = old.getWorkerCount();
            if (left >= count)
                break;
            count = left;
        }
        successor->build(1);
    }
    if (successor->hasLuaMethod("takeAwayWindowFrom"))
        successor->luaCall("takeAwayWindowFrom", static_cast<const ILuaClass*>(&old));
    Game& game = Game::instance();
    if (game.getSelectedObject() == old.getUID())
        game.selectObject(successor->getUID());
}

namespace {

// The queued entries still in the map's lists: one queued twice, or gone already, takes
// nothing more away.
template <class Visit>
void visitQueuedRemovals(const ObjectList<Building>& queued, const ObjectList<Building>& buildings,
                         const ObjectList<Building>& roads, Visit&& visit) {
    for (const std::shared_ptr<Building>& building : queued)
        if (building && (std::find(buildings.begin(), buildings.end(), building) != buildings.end() ||
                         std::find(roads.begin(), roads.end(), building) != roads.end()))
            visit(*building);
}

} // namespace

std::vector<ObjectUID> GameMap::getBuildingsLeavingAtRemoval() {
    std::vector<ObjectUID> leaving;
    std::lock_guard<std::mutex> lock(buildingRemoveMutex_);
    visitQueuedRemovals(buildingRemove_, buildings_, roads_, [&leaving](const Building& building) {
        const BuildingConfig* config = building.getConfig();
        if (building.getType() == removalTypeRoad || !building.hasFlag(UPGRADING) ||
            (building.getWorkMode("upgrade_name").empty() && (!config || config->upgrade.empty())))
            leaving.push_back(building.getUID());
    });
    return leaving;
}

std::vector<std::pair<uint32_t, uint8_t>> GameMap::getRoadCellsAtRemoval() {
    std::vector<std::pair<uint32_t, uint8_t>> cells;
    std::lock_guard<std::mutex> lock(buildingRemoveMutex_);
    visitQueuedRemovals(buildingRemove_, buildings_, roads_, [this, &cells](const Building& road) {
        if (road.getType() != removalTypeRoad || road.area.x0 < 0 || road.area.y0 < 0 ||
            road.area.x0 >= landSize_ || road.area.y0 >= landSize_)
            return;
        cells.emplace_back(static_cast<uint32_t>(road.area.x0) + static_cast<uint32_t>(road.area.y0) * landSize_,
                           roadKindAtRemoval(*this, road));
    });
    return cells;
}

} // namespace QNL
