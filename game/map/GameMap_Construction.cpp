// The construction queue, and the build work and damage that the step hands to each
// building once.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/world/BaseObject.h"

#include <pugixml.hpp>

#include <algorithm>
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
