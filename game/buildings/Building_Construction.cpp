// Construction work and completion: the work the map hands over once per update, the check of
// the delivered build resources, completion and instant completion, the occupants sent out
// and the footprint handed to the path finder.
#include "game/buildings/Building.h"

#include "game/buildings/BuildingGround.h"
#include "game/citizens/Human.h"
#include "game/citizens/TaskExit.h"
#include "game/config/BuildingConfig.h"
#include "game/frame/EventSystem.h"
#include "game/map/BuildingAreaPileCollector.h"
#include "game/map/GameMap.h"
#include "game/script/ShareToScripts.h"
#include "game/terrain/GameGeometry.h"
#include "game/world/LiveObject.h"
#include "game/world/ResourceOut.h"
#include "game/ui/WindowProfessions.h"

#include <Navigation/PathfindingA.h>
#include <engine/core/Guarded.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace QNL {

namespace {

// A game-log line of kind 1 at the building's position.
void constructLog(const Building& building, std::string text, int colour = 0) {
    logUIPosition(text, building.getPos(), 1, colour);
}

// The configuration's visible name, localized, followed by the localized key.
std::string constructVisibleName(const Building& building, const std::string& key) {
    const BuildingConfig* config = building.getConfig();
    return (config ? localize(config->getVisibleName()) : std::string()) + localize(key);
}

} // namespace

bool Building::build(int32_t work) {
    bool result = false;
    guardedStep(QNL_HERE, "Building::build", [&] {
        // The work is applied under buildMutex; the scripts and the steps that call them run
        // after it is released, so that a script may repair the building or report work.
        uint32_t old = 0;
        uint32_t now = 0;
        uint32_t max = 0;
        // Whether this call finishes or removes the building; workEnding, which another call
        // may set meanwhile, is read under buildMutex only.
        bool ending = false;
        // Whether this call shaped the foundation or area to its end.
        bool shaped = false;
        {
            std::lock_guard<std::mutex> lock(buildMutex);
            if (paused)
                return;
            // A call that is finishing or removing the building, or ending its terramorphing,
            // refuses the others, as the finished or removed building does.
            if (workEnding) {
                result = true;
                return;
            }
            const unsigned int state = getState();
            // State 2 spends the work on shaping the foundation; its end runs after the lock.
            if (state == BUILDING_TERRAMORPHING) {
                if (!shapeTerramorphing(work))
                    return;
                shaped = true;
                workEnding = true;
            } else {
                old = buildWork;
                if (work >= 1) {
                    if (state != BUILDING_CONSTRUCTION || !hasFlag(COMPLETE)) {
                        result = true;
                        return;
                    }
                    max = getBuildTimeMax();
                    const uint64_t sum = static_cast<uint64_t>(buildWork) + static_cast<uint32_t>(work);
                    buildWork = sum <= max ? static_cast<uint32_t>(sum) : max;
                } else {
                    if (state != BUILDING_DEMOLITION && hasFlag(WORKED)) {
                        result = true;
                        return;
                    }
                    // |INT32_MIN| fits the unsigned range.
                    const uint32_t taken = 0u - static_cast<uint32_t>(work);
                    buildWork = buildWork < taken ? 0 : buildWork - taken;
                }
                now = buildWork;
                max = getBuildTimeMax();
                ending = work <= 0 ? now == 0 : now == max;
                workEnding = ending;
            }
        }
        if (!shaped) {
            luaCallEx(BF_ON_BUILD_PROGRESS, funcMask,
                      max == 0 ? 0.0f : static_cast<float>(now) / static_cast<float>(max));
            const uint32_t step = getUpgradeLevelTime();
            if (step != 0 && old / step != now / step)
                guardedStep(QNL_HERE, "Building - update model/collisions", [&] {
                    updateModel();
                    refreshPrefab();
                });
            if (!ending)
                return;
        }
        if (shaped) {
            completeTerramorphing();
        } else if (work <= 0) {
            guardedStep(QNL_HERE, "Building - destroyed", [&] {
                removeAllAnimals();
                removeAllWorkers();
                removeAllVisitors();
                releaseResourceOuts();
                if (GameMap::hasInstance())
                    GameMap::getInstance()->removeBuildingOnUpdate(*this);
                addEventUID(12, getName(), getUID());
                constructLog(*this, localize("@log_bld_destr@"));
                setFlag(WORKED);
            });
        } else {
            // Repair waits for state 4, which the finishing call alone sets.
            durability = getDurabilityMax();
            if (getState() == BUILDING_CONSTRUCTION)
                guardedStep(QNL_HERE, "Building - build finished", [&] {
                    removeAllWorkers();
                    setState(BUILDING_BUILT);
                    onBuildComplete();
                    luaCallEx(BF_ON_STATE_CHANGE, funcMask);
                });
            depositUpgradeInventory();
        }
        {
            std::lock_guard<std::mutex> lock(buildMutex);
            workEnding = false;
        }
        result = true;
    });
    return result;
}

void Building::onBuildComplete() {
    fadeOutGround();
    if (getType() == Road) {
        if (GameMap::hasInstance())
            GameMap::getInstance()->queueBuildingRemoval(weak_from_this().lock());
        if (hasFlag(REMOVED)) {
            addEventUID(15, getName(), getUID());
            constructLog(*this, localize("@log_road_dstr@"));
        } else {
            addEventUID(14, getName(), getUID());
            constructLog(*this, localize("@log_road_build@"));
        }
        updateProfessionsCount();
        return;
    }
    resetMaxWorkerCount();
    if (config)
        setCapacity(config->capacity);
    const int32_t type = getType();
    if (type == Pasture || type == Stable)
        createAnimal(std::string());
    addEventUID(10, getName(), getUID());
    if (!hasFlag(UPGRADE_PENDING))
        constructLog(*this, constructVisibleName(*this, "@log_bld_build@"));
    paintBuiltGround();
    updateProfessionsCount();
}

void Building::paintBuiltGround() {
    if (config)
        paintGroundTexture(config->buildingNumTexture);
}

void Building::checkBuildResources() {
    if (hasFlag(COMPLETE) || havePutReservationResources() || havePickReservationResources())
        return;
    const std::map<std::string, uint32_t> required = getResourcesToBuilding();
    ResourceList stored = getResources();
    for (const auto& entry : required)
        stored.emplace(entry.first, 0u);
    for (const auto& entry : stored) {
        const auto need = required.find(entry.first);
        if (entry.second != (need == required.end() ? 0u : need->second))
            return;
    }
    setFlag(COMPLETE);
    clearStorage();
    releaseMaterialsGroup();
    if (isTerramorhingZone()) {
        setState(BUILDING_TERRAMORPHING);
        if (GameMap::hasInstance())
            updateBuildingCells(*this, true);
        updateModel();
        updateWorldGeometry();
        return;
    }
    if (hasFlag(UPGRADING)) {
        if (GameMap::hasInstance())
            GameMap::getInstance()->queueBuildingRemoval(weak_from_this().lock());
        return;
    }
    if (!hasFlag(REVERTING)) {
        build(1);
        updateModel();
        refreshPrefab();
        return;
    }
    // A cancelled upgrade: the building is what it was before, with its old inventory.
    removeAllAnimals();
    removeAllWorkers();
    removeAllVisitors();
    clearStorage();
    setState(BUILDING_BUILT);
    paintBuiltGround();
    resetFlag(REVERTING);
    depositUpgradeInventory();
    resetMaxWorkerCount();
    luaCallEx(BF_ON_STATE_CHANGE, funcMask);
}

bool Building::instantlyBuild() {
    if (GameMap::hasInstance()) {
        GameMap* map = GameMap::getInstance();
        BuildingAreaPileCollector piles;
        piles.area = area;
        map->collectObjectsInRect(piles);
        for (const std::shared_ptr<ResourceOut>& pile : piles.result)
            map->queueResourceOutRemoval(pile->getUID());
    }
    buildWork = getBuildTimeMax();
    durability = getDurabilityMax();
    removeAllWorkers();
    setState(BUILDING_BUILT);
    paintBuiltGround();
    // Built at once: no fade.
    deleteGround();
    resetMaxWorkerCount();
    updateProfessionsCount();
    if (config)
        setCapacity(config->capacity);
    setFlag(COMPLETE);
    clearStorage();
    releaseMaterialsGroup();
    luaCallEx(BF_ON_STATE_CHANGE, funcMask);
    updateModel();
    refreshPrefab();
    const int32_t type = getType();
    if (type == Pasture || type == Stable)
        createAnimal(std::string());
    return true;
}

bool Building::addBuildWork(float work) {
    // Truncated toward zero and kept in the 32-bit range; NaN adds nothing.
    int32_t units = 0;
    if (work >= 2147483647.0f)
        units = INT32_MAX;
    else if (work <= -2147483648.0f)
        units = INT32_MIN;
    else if (work == work)
        units = static_cast<int32_t>(work);
    GameMap::getInstance()->addBuildWork(getUID(), units);
    return true;
}

void Building::removeAllWorkers() {
    std::vector<std::shared_ptr<LiveObject>> children;
    {
        std::lock_guard<std::mutex> lock(workersMutex);
        const bool residents = getType() == House && getState() == BUILDING_BUILT;
        for (const WeakLiveObject& entry : workers) {
            const std::shared_ptr<LiveObject> worker = entry.lock();
            if (!worker)
                continue;
            if (worker->getInsideBuilding() == this)
                worker->addTask(new TaskExit(worker.get()));
            Human* human = dynamic_cast<Human*>(worker.get());
            if (residents)
                worker->resetHouse();
            else if (human)
                human->forgetWorkHouse();
            if (human && human->isChild())
                children.push_back(worker);
        }
        workers.clear();
    }
    notifyListeners(ON_WORKERS_CHANGE);
    if (GameMap::hasInstance())
        for (const std::shared_ptr<LiveObject>& child : children)
            GameMap::getInstance()->relocateChild(static_cast<Human*>(child.get()), this);
}

void Building::removeAllVisitors() {
    // Visitors get no exit task; their visit ends with the reference.
    clearVisitors();
}

void Building::removeAllAnimals() {
    {
        std::lock_guard<std::mutex> lock(animalsMutex);
        for (const WeakLiveObject& entry : animals) {
            const std::shared_ptr<LiveObject> animal = entry.lock();
            if (!animal)
                continue;
            if (animal->getInsideBuilding() == this)
                animal->addTask(new TaskExit(animal.get()));
            animal->resetHouse();
        }
        animals.clear();
    }
    notifyListeners(ON_ANIMALS_CHANGE);
}

void Building::setPause(bool on) {
    if (on == paused)
        return;
    paused = on;
    if (on)
        removeAllWorkers();
    updateProfessionsCount();
}

void Building::updateWorldGeometry() {
    guardedStep(QNL_HERE, "Building.updateWorldGeometry", [&] {
        if (getType() == Road || !GameMap::hasInstance())
            return;
        PathfindingA* pathfinder = GameMap::getInstance()->getPathfinder();
        if (!pathfinder)
            return;
        const D3DXVECTOR2 min = area.getPtMin();
        const D3DXVECTOR2 max = area.getPtMax();
        pathfinder->setCellType(static_cast<int32_t>(min.x), static_cast<int32_t>(min.y), static_cast<int32_t>(max.x),
                                static_cast<int32_t>(max.y));
    });
}

} // namespace QNL
