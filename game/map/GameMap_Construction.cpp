// The construction queue, the occupied points and free pivots of the builders, and the build
// work and damage that the step hands to each building once.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/save/LevelSections.h"
#include "game/world/BaseObject.h"

#include <engine/core/Guarded.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <engine/core/RandomStream.h>
#include <engine/core/TakeWhole.h>

namespace QNL {

void GameMap::queueConstruction(uint32_t uid, bool prioritised) {
    std::lock_guard<std::mutex> lock(constructionMutex_);
    const auto at = std::find(constructionQueue_.begin(), constructionQueue_.end(), uid);
    if (at != constructionQueue_.end())
        constructionQueue_.erase(at);
    if (prioritised)
        constructionQueue_.push_front(uid);
    else
        constructionQueue_.push_back(uid);
}

void GameMap::removeFromConstructionQueue(uint32_t uid) {
    std::lock_guard<std::mutex> lock(constructionMutex_);
    const auto at = std::find(constructionQueue_.begin(), constructionQueue_.end(), uid);
    if (at != constructionQueue_.end())
        constructionQueue_.erase(at);
}

void GameMap::pruneConstructionQueue() {
    std::lock_guard<std::mutex> lock(constructionMutex_);
    constructionQueue_.erase(std::remove_if(constructionQueue_.begin(), constructionQueue_.end(),
                                            [this](uint32_t uid) {
                                                const std::shared_ptr<Building> building = findBuilding(uid);
                                                return !building || !building->isBuildNow();
                                            }),
                             constructionQueue_.end());
}

std::deque<uint32_t> GameMap::getConstructionQueue() const {
    std::lock_guard<std::mutex> lock(constructionMutex_);
    return constructionQueue_;
}

void GameMap::findtOccupiedPoints() {
    guardedStep(QNL_HERE, "GameMap.findtOccupiedPoints", [this] {
        occupiedPoints.clear();
        for (const std::shared_ptr<Human>& citizen : citizens_)
            citizen->getOccupiedPoints(occupiedPoints);
        for (const std::shared_ptr<Human>& stranger : strangers_)
            stranger->getOccupiedPoints(occupiedPoints);
    });
}

namespace {

// Whether a point of another object than self lies within half a unit of (x, z). The points
// are tested a block at a time without a branch per point, so that the test vectorises; the
// first block with a hit ends the scan.
bool pivotTaken(const std::vector<OccupiedPoint>& points, float x, float z, ObjectUID self) {
    constexpr size_t block = 16;
    const auto hits = [x, z, self](const OccupiedPoint& p) -> unsigned {
        const float dx = x - p.x, dy = z - p.y;
        return static_cast<unsigned>(p.uid != self) & static_cast<unsigned>(dx * dx + dy * dy < 0.25f);
    };
    const OccupiedPoint* p = points.data();
    const size_t count = points.size();
    size_t i = 0;
    for (; i + block <= count; i += block) {
        unsigned hit = 0;
        for (size_t k = 0; k < block; ++k)
            hit |= hits(p[i + k]);
        if (hit != 0)
            return true;
    }
    for (; i < count; ++i)
        if (hits(p[i]) != 0)
            return true;
    return false;
}

} // namespace

Pivot GameMap::getFreePivot(const std::vector<Pivot>& pivots, LiveObject* liveObject) const {
    const ObjectUID self = liveObject ? liveObject->getUID() : 0;
    // The free pivots in pivot order; a building's few fit on the stack.
    constexpr size_t onStack = 16;
    const Pivot* local[onStack];
    std::vector<const Pivot*> many;
    const Pivot** free = local;
    if (pivots.size() > onStack) {
        many.resize(pivots.size());
        free = many.data();
    }
    size_t count = 0;
    for (const Pivot& pivot : pivots)
        if (!pivotTaken(occupiedPoints, pivot.position.x, pivot.position.z, self))
            free[count++] = &pivot;
    const Pivot* chosen = chooseWalkablePivot(free, count, liveObject);
    return chosen ? *chosen : Pivot(false);
}

const Pivot* GameMap::chooseWalkablePivot(const Pivot** free, size_t count, LiveObject* liveObject) {
    while (count != 0) {
        const size_t index = static_cast<size_t>(randomNumber()) % count;
        if (liveObject && liveObject->canWalk(free[index]->position))
            return free[index];
        std::copy(free + index + 1, free + count, free + index);
        --count;
    }
    return nullptr;
}

GameMap::PivotOccupants GameMap::findPivotOccupants(const Pivot& pivot) const {
    PivotOccupants found;
    const float x = pivot.position.x, z = pivot.position.z;
    for (const OccupiedPoint& p : occupiedPoints) {
        const float dx = x - p.x, dy = z - p.y;
        if (!(dx * dx + dy * dy < 0.25f) || (found.count != 0 && p.uid == found.uid))
            continue;
        found.uid = p.uid;
        if (++found.count > 1)
            break;
    }
    return found;
}

void GameMap::addBuildWork(uint32_t uid, int32_t work) {
    std::lock_guard<std::mutex> lock(buildWorkMutex_);
    int32_t& total = buildWork_[uid];
    // Wraps like the 32-bit sum it is.
    total = static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(work));
}

// The totals are taken whole and handed over outside their lock: a building's work and damage
// run its script under the script lock, and a script reports work and damage holding that lock.
// What is reported meanwhile goes to the next step.
void GameMap::applyBuildWork() {
    for (const auto& entry : takeWhole(buildWorkMutex_, buildWork_))
        if (const std::shared_ptr<Building> building = findBuilding(entry.first))
            building->build(entry.second);
}

void GameMap::addBuildingDamage(uint32_t uid, uint32_t damage) {
    std::lock_guard<std::mutex> lock(damageMutex_);
    uint32_t& total = buildingDamage_[uid];
    // Saturates: a wrapped total would spare a building that the amounts together ruin.
    const uint32_t most = std::numeric_limits<uint32_t>::max();
    total = damage > most - total ? most : total + damage;
}

void GameMap::applyBuildingDamage() {
    for (const auto& entry : takeWhole(damageMutex_, buildingDamage_))
        if (const std::shared_ptr<Building> building = findBuilding(entry.first))
            building->applyDamage(entry.second);
}

void GameMap::saveConstructionQueue(pugi::xml_node& level) const {
    std::lock_guard<std::mutex> lock(constructionMutex_);
    pugi::xml_node node = level.append_child("construct_builder");
    uint32_t position = 0;
    for (const uint32_t uid : constructionQueue_)
        node.append_child(countedName('u', position++).c_str()).append_attribute("v") = uid;
}

} // namespace QNL
