// World operations that the simulation step calls: the building removal with the upgrade
// replacement, the transport-ways check and the buildings' state changes.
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

void GameMap::onBuildingStateChanged(Building* building, unsigned int oldState, unsigned int newState) {
    if (oldState != newState)
        addEventUID(43, building->getName(), building->getUID());
    if (building->getType() == Decorate && (oldState == BUILDING_BUILT || newState == BUILDING_BUILT))
        housesHappinessFlag = true;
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

namespace {

bool freeOfTasksAndAlive(LiveObject& object) {
    return !object.haveImportantTask() && !object.isDieStatus() && !object.isDieingTask();
}

// Not the citizen the player steers and, with noRider, riding no animal.
bool citizenAtHand(Human& citizen, bool noRider) {
    return !Game::instance().isWorkerControlled(&citizen) && !(noRider && citizen.getSaddleAnimal());
}

} // namespace

bool isLiveObjectAvailable(LiveObject* object, bool noRider) {
    if (!object || !freeOfTasksAndAlive(*object))
        return false;
    Human* citizen = dynamic_cast<Human*>(object);
    return !citizen || citizenAtHand(*citizen, noRider);
}

bool isLiveObjectAvailable(Human* citizen, bool noRider) {
    return citizen && freeOfTasksAndAlive(*citizen) && citizenAtHand(*citizen, noRider);
}

} // namespace QNL
