// The construction queue, the occupied points and free pivots of the builders, and the build
// work and damage that the step hands to each building once.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/world/BaseObject.h"

#include <engine/core/Guarded.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <string>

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

Pivot GameMap::getFreePivot(const std::vector<Pivot>& pivots, LiveObject* liveObject) const {
    const ObjectUID self = liveObject ? liveObject->getUID() : 0;
    std::vector<const Pivot*> free;
    for (const Pivot& pivot : pivots) {
        const bool taken = std::any_of(occupiedPoints.begin(), occupiedPoints.end(), [&](const OccupiedPoint& p) {
            const float dx = pivot.position.x - p.x, dy = pivot.position.z - p.y;
            return p.uid != self && dx * dx + dy * dy < 0.25f;
        });
        if (!taken)
            free.push_back(&pivot);
    }
    while (!free.empty()) {
        const size_t index = static_cast<size_t>(std::rand()) % free.size();
        if (liveObject && liveObject->canWalk(free[index]->position))
            return *free[index];
        free.erase(free.begin() + static_cast<std::ptrdiff_t>(index));
    }
    return Pivot(false);
}

void GameMap::addBuildWork(uint32_t uid, int32_t work) {
    std::lock_guard<std::mutex> lock(buildWorkMutex_);
    int32_t& total = buildWork_[uid];
    // Wraps like the 32-bit sum it is.
    total = static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(work));
}

void GameMap::applyBuildWork() {
    std::lock_guard<std::mutex> lock(buildWorkMutex_);
    for (const auto& entry : buildWork_)
        if (const std::shared_ptr<Building> building = findBuilding(entry.first))
            building->build(entry.second);
    buildWork_.clear();
}

void GameMap::addBuildingDamage(uint32_t uid, uint32_t damage) {
    std::lock_guard<std::mutex> lock(damageMutex_);
    buildingDamage_[uid] += damage;
}

void GameMap::applyBuildingDamage() {
    std::lock_guard<std::mutex> lock(damageMutex_);
    for (const auto& entry : buildingDamage_)
        if (const std::shared_ptr<Building> building = findBuilding(entry.first))
            building->applyDamage(entry.second);
    buildingDamage_.clear();
}

void GameMap::saveConstructionQueue(pugi::xml_node& level) const {
    std::lock_guard<std::mutex> lock(constructionMutex_);
    pugi::xml_node node = level.append_child("construct_builder");
    uint32_t position = 0;
    for (const uint32_t uid : constructionQueue_)
        node.append_child(("u" + std::to_string(position++)).c_str()).append_attribute("v") = uid;
}

void GameMap::loadConstructionQueue(const pugi::xml_node& level) {
    const pugi::xml_node node = level.child("construct_builder");
    for (uint32_t position = 0;; ++position) {
        const pugi::xml_node entry = node.child(("u" + std::to_string(position)).c_str());
        if (!entry)
            break;
        queueConstruction(readObjectUID(entry, "v"), false);
    }
    pruneConstructionQueue();
}

} // namespace QNL
