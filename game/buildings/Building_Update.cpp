// The building's per-tick update on the map's "buildings" job: timers, buffs, the occupants'
// purge, the work of a built building (its workers dispatched, its visitors warmed and fed),
// the construction-state housekeeping, then the periodic script callbacks. Also the heating
// fuel of houses, the buffs' reach to the workers and the switch of single callbacks.
#include "game/buildings/Building.h"

#include "game/citizens/Human.h"
#include "game/config/BuildingConfig.h"
#include "game/config/ConfigDifficult.h"
#include "game/config/GameConfig.h"
#include "game/config/ResourceConfig.h"
#include "game/map/GameMap.h"
#include "game/terrain/GameGeometry.h"
#include "game/world/Game.h"
#include "game/world/LiveObject.h"
#include "game/world/ResourceOut.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

#include <algorithm>

namespace QNL {

namespace {

constexpr uint16_t updateWorkPeriodMs = 1000;
constexpr uint16_t updatePeriodMs = 1000;
constexpr uint16_t updateTimeoutPeriodMs = 10000;
constexpr uint16_t updateIconsPeriodMs = 500;

// A 16-bit accumulator takes the low 16 bits of the step.
uint16_t updateAccumulate(uint16_t timer, uint64_t step) {
    return static_cast<uint16_t>(timer + static_cast<uint16_t>(step));
}

// Alive, not steered by the player, without a task and not reserved by someone.
bool updateWorkerAvailable(const LiveObject& object) {
    return object.getHealth() > 0 && !object.isDieStatus() && !object.isUserControl() && !object.haveTasks() &&
           !object.isReserved();
}

bool updateDisastersOn() {
    return Game::instance().getGameInfo().getStartGameInfo().disastersModeActive;
}

// Live members of a set, copied under its mutex so that the callers may call out freely.
std::vector<std::shared_ptr<LiveObject>> updateLiveMembers(std::mutex& mutex, const WeakLiveObjectSet& set) {
    std::vector<std::shared_ptr<LiveObject>> result;
    std::lock_guard<std::mutex> lock(mutex);
    result.reserve(set.size());
    for (const WeakLiveObject& entry : set)
        if (std::shared_ptr<LiveObject> object = entry.lock())
            result.push_back(std::move(object));
    return result;
}

// Erases the members that died; true when one was erased.
bool updatePurgeExpired(std::mutex& mutex, WeakLiveObjectSet& set) {
    std::lock_guard<std::mutex> lock(mutex);
    const size_t before = set.size();
    for (auto it = set.begin(); it != set.end();)
        it = it->expired() ? set.erase(it) : std::next(it);
    return set.size() != before;
}

} // namespace

std::vector<std::shared_ptr<LiveObject>> Building::liveWorkers() const {
    return updateLiveMembers(workersMutex, workers);
}

void Building::doGameUpdate(uint64_t gameMs) {
    guardedStep(QNL_HERE, "Building.doGameUpdate", [&] {
        const int32_t type = getType();
        if (type == Planting && getState() == BUILDING_BUILT)
            refreshWorkCells();
        {
            std::lock_guard<std::mutex> lock(buildMutex);
            if (heatingTimer != 0)
                heatingTimer = gameMs > heatingTimer ? 0 : heatingTimer - static_cast<uint32_t>(gameMs);
        }
        if (!useRealTimeAnimation())
            animationTime += static_cast<int32_t>(gameMs);
        BuffList::update(static_cast<uint32_t>(gameMs));
        if (config && updateDisastersOn())
            checkSpontaneousFire(gameMs);
        purgeExpiredOccupants();
        updateEmitters();

        const unsigned int state = getState();
        if (state == BUILDING_PLACED && getObstableCount() == 0) {
            if (isTerramorhingBuilding()) {
                setState(BUILDING_TERRAMORPHING);
                updateBuildingCells(*this, true);
                updateModel();
                updateWorldGeometry();
            } else {
                if (materialsGroup) {
                    ResourceList stored = getResources();
                    onStorageChanged(stored);
                }
                setState(BUILDING_CONSTRUCTION);
                luaCallEx(BF_ON_STATE_CHANGE, funcMask);
            }
        } else if (state == BUILDING_CONSTRUCTION && !hasFlag(COMPLETE)) {
            checkBuildResources();
        } else if (state == BUILDING_BUILT) {
            updateBuiltState(gameMs);
        }
        if (state == BUILDING_PLACED || state == BUILDING_TERRAMORPHING || state == BUILDING_CONSTRUCTION ||
            state == BUILDING_DEMOLITION) {
            if ((hasFlag(REVERTING) || state == BUILDING_DEMOLITION) && getResourceCount("water") != 0)
                setResourceCount("water", 0);
            releaseBuilders();
        }

        if (isChanged()) {
            luaCallEx(BF_ON_RESOURCE_CHANGE, funcMask);
            resetChanged();
        }
        refreshPrefab();
        timeoutTimer = updateAccumulate(timeoutTimer, gameMs);
        if (timeoutTimer >= updateTimeoutPeriodMs) {
            callOnTimeout(updateTimeoutPeriodMs);
            timeoutTimer = static_cast<uint16_t>(timeoutTimer - updateTimeoutPeriodMs);
        }
        if (type == Planting && getState() == BUILDING_BUILT && plantCfg)
            updateField(gameMs);
    });
}

void Building::purgeExpiredOccupants() {
    const bool workersGone = updatePurgeExpired(workersMutex, workers);
    const bool visitorsGone = updatePurgeExpired(visitorsMutex, visitors);
    const bool animalsGone = updatePurgeExpired(animalsMutex, animals);
    if (workersGone)
        notifyListeners(ON_WORKERS_CHANGE);
    if (visitorsGone)
        notifyListeners(ON_VISITORS_CHANGE);
    if (animalsGone)
        notifyListeners(ON_ANIMALS_CHANGE);
}

void Building::updateBuiltState(uint64_t step) {
    workTimer = updateAccumulate(workTimer, step);
    if (workTimer > updateWorkPeriodMs) {
        luaCallEx(BF_UPDATE_WORK, funcMask, static_cast<unsigned>(updateWorkPeriodMs));
        if (config && (config->autoWarmIncrease != 0 || config->autoSatietyIncrease != 0))
            for (const std::shared_ptr<LiveObject>& visitor : updateLiveMembers(visitorsMutex, visitors)) {
                if (visitor->getInsideBuilding() != this)
                    continue;
                visitor->setHeat(config->autoWarmIncrease + visitor->getHeat());
                visitor->setSatiety(config->autoSatietyIncrease + visitor->getSatiety());
            }
        workTimer = static_cast<uint16_t>(workTimer - updateWorkPeriodMs);
    }
    if (hasFlag(BURNING))
        updateFire(step);
    else if (config && config->isWorkBuilding() && getWorkerCount() != 0)
        dispatchWorkers(step);
}

void Building::dispatchWorkers(uint64_t step) {
    const uint32_t timeout = config->noWorkTimeout;
    const bool backoff = timeout != 0;
    if (backoff && noWorkTimer != 0) {
        noWorkTimer = step >= noWorkTimer ? 0 : static_cast<uint16_t>(noWorkTimer - step);
        if (noWorkTimer != 0)
            return;
    }
    GameMap* map = GameMap::getInstance();
    const std::set<std::string>& noLaborer = GameConfig::getInstance()->professionsWithoutLaborerTasks;
    bool allBusy = true;
    for (const std::shared_ptr<LiveObject>& object : liveWorkers()) {
        Human* worker = dynamic_cast<Human*>(object.get());
        if (!worker)
            continue;
        std::shared_ptr<ResourceOut> storage = map->getHolderTransportStorage(worker->getUID());
        if (storage && storage->holderUID == 0 && noLaborer.count(worker->getWorkRole()) != 0) {
            map->releaseHolderTransportStorage(worker->getUID(), storage);
            storage.reset();
        }
        bool holds = storage != nullptr;
        if (!holds && updateWorkerAvailable(*worker))
            holds = takeWaitingStorage(*worker) != 0;
        if ((!backoff || allBusy) && !holds && updateWorkerAvailable(*worker)) {
            LuaStackValue answer = luaCallEx(BF_UPDATE_WORKER, funcMask, worker);
            if (backoff)
                allBusy = answer.toBool(false);
        }
    }
    if (backoff && !allBusy)
        noWorkTimer = static_cast<uint16_t>(timeout);
}

ObjectUID Building::takeWaitingStorage(Human& worker) {
    // The queue is walked on a copy: the worker's script runs under the script lock, and a
    // script may hand a pile back here (which takes waitingMutex) while it holds that lock.
    std::vector<ObjectUID> queued;
    {
        std::lock_guard<std::mutex> lock(waitingMutex);
        queued.assign(waitingUIDs.begin(), waitingUIDs.end());
    }
    GameMap* map = GameMap::getInstance();
    const auto dequeue = [this](ObjectUID uid) {
        std::lock_guard<std::mutex> lock(waitingMutex);
        const auto it = std::find(waitingUIDs.begin(), waitingUIDs.end(), uid);
        if (it != waitingUIDs.end())
            waitingUIDs.erase(it);
    };
    for (ObjectUID uid : queued) {
        const std::shared_ptr<ResourceOut> pile = map->findResourceOut(uid);
        if (!pile) {
            dequeue(uid);
            continue;
        }
        if (worker.canWalk(pile->getPos()) && worker.transferResourceOut(pile.get())) {
            dequeue(uid);
            map->reserveHolderTransportStorage(uid, worker.getUID());
            return uid;
        }
    }
    return 0;
}

void Building::releaseBuilders() {
    GameMap* map = GameMap::getInstance();
    std::vector<Human*> dismissed;
    const std::vector<std::shared_ptr<LiveObject>> members = liveWorkers();
    for (const std::shared_ptr<LiveObject>& object : members) {
        Human* worker = dynamic_cast<Human*>(object.get());
        if (!worker)
            continue;
        std::shared_ptr<ResourceOut> storage = map->getHolderTransportStorage(worker->getUID());
        if (storage && worker->getWorkRole() == "builder" && storage->holderUID != 0 &&
            storage->holderUID != getUID()) {
            map->releaseHolderTransportStorage(worker->getUID(), storage);
            storage.reset();
        }
        if (!storage && updateWorkerAvailable(*worker) && callUpdateBuild(worker, true) == -1)
            dismissed.push_back(worker);
    }
    for (Human* worker : dismissed)
        worker->setWorkHouse(nullptr);
}

void Building::doUpdate(uint64_t ms) {
    guardedStep(QNL_HERE, "Building.doUpdate", [&] {
        updateGround(static_cast<uint32_t>(ms));
        if (useRealTimeAnimation())
            animationTime += static_cast<int32_t>(ms);
        updateFireSound();
        iconTimer = updateAccumulate(iconTimer, ms);
        if (iconTimer >= updateIconsPeriodMs) {
            if (funcMask & (1u << BF_UPDATE_ICONS))
                luaCall(getLuafuncNames()[BF_UPDATE_ICONS]);
            else
                updateBaseIcons();
            iconTimer = 0;
        }
        updateTimer = updateAccumulate(updateTimer, ms);
        if (updateTimer >= updatePeriodMs) {
            luaCallEx(BF_UPDATE, funcMask, static_cast<unsigned>(updatePeriodMs));
            updateTimer = static_cast<uint16_t>(updateTimer - updatePeriodMs);
        }
    });
}

bool Building::consumeHeatingFuel() {
    std::string fuel;
    {
        std::lock_guard<std::mutex> lock(buildMutex);
        if (heatingTimer > 0)
            return true;
        // The storage's own retrieve: the building's override may finish a demolition, which
        // takes buildMutex again.
        if (GameObject::retrieve({{"coal", 1u}}))
            fuel = "coal";
        else if (GameObject::retrieve({{"firewood", 1u}}))
            fuel = "firewood";
        else
            return false;
        const ResourceCfgs* resources = GameConfig::getInstance()->resourceCfgs;
        const auto it = resources ? resources->find(fuel) : ResourceCfgs::const_iterator();
        if (resources && it != resources->end() && it->second.fireTime != 0 && it->second.warm != 0) {
            heatingTimer = it->second.fireTime;
            heatTransfer = it->second.warm / it->second.fireTime;
        }
    }
    refreshResStatistic(fuel, getResourceCount(fuel));
    notifyListeners(ON_INVENTORY_CHANGE);
    if (getState() == BUILDING_DEMOLITION && buildWork == 0 && isStorageEmpty())
        build(-1);
    if (getHeatingTimer() != 0)
        return true;
    QLOG(0) << "ERROR: " << fuel << " cant warmed";
    return false;
}

uint32_t Building::getHeatingTimer() {
    std::lock_guard<std::mutex> lock(buildMutex);
    return heatingTimer;
}

bool Building::setFunctionActive(uint32_t index, bool on) {
    if (index >= getLuafuncNames().size())
        return false;
    if (on)
        funcMask |= 1u << index;
    else
        funcMask &= ~(1u << index);
    return true;
}

bool Building::setFunctionActive(const std::string& name, bool on) {
    const std::vector<std::string> names = getLuafuncNames();
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end())
        return false;
    return setFunctionActive(static_cast<uint32_t>(it - names.begin()), on);
}

void Building::onBuffsChanged() {
    for (const std::shared_ptr<LiveObject>& worker : liveWorkers())
        worker->onBuffsChanged();
}

void Building::addWaitingStorage(ObjectUID uid) {
    std::lock_guard<std::mutex> lock(waitingMutex);
    if (std::find(waitingUIDs.begin(), waitingUIDs.end(), uid) == waitingUIDs.end())
        waitingUIDs.push_back(uid);
}

std::vector<ObjectUID> Building::getWaitingStorages() const {
    std::lock_guard<std::mutex> lock(waitingMutex);
    return std::vector<ObjectUID>(waitingUIDs.begin(), waitingUIDs.end());
}

} // namespace QNL
