#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/script/GameLuaMachine.h"
#include "game/world/Ability.h"

#include <engine/core/Guarded.h>

#include <algorithm>
#include <cmath>

namespace QNL {

GameMap::GameMap() : GameLuaObject(0, "GameMap") {}

GameMap::~GameMap() = default;

void GameMap::updateVillageResurces() {
    guardedStep(QNL_HERE, "GameMap.updateVillageResurces", [&] { luaCall("updateVillageResources"); });
}

void GameMap::addBuilding(std::shared_ptr<Building> building) {
    if (building)
        buildings_.push_back(std::move(building));
}

void GameMap::removeBuilding(const Building* building) {
    buildings_.erase(
        std::remove_if(buildings_.begin(), buildings_.end(),
                       [building](const std::shared_ptr<Building>& b) { return b.get() == building; }),
        buildings_.end());
}

Ability* GameMap::getAbility(unsigned index) const {
    return index < abilities_.size() ? abilities_[index].get() : nullptr;
}

Ability* GameMap::getActiveAbility() const {
    for (const auto& ability : abilities_)
        if (!ability->isReady())
            return ability.get();
    return nullptr;
}

void GameMap::addAbility(std::unique_ptr<Ability> ability) {
    if (ability)
        abilities_.push_back(std::move(ability));
}

void GameMap::clearAbilities() {
    abilities_.clear();
}

void GameMap::releaseObjectIcons() {
    // Citizens and buildings get their icon objects with the world objects.
    deleteIconsObjects();
}

void GameMap::deleteIconsObjects() {}

void GameMap::releaseMap() {
    // A failure passes to the caller: the shutdown reports it and goes on.
    ++releases_;
    lightning_.reset();
    buildings_.clear();
    abilities_.clear();
    GameLuaMachine::destroyInstance();
}

void GameMap::setLandscape(uint16_t size, std::vector<float> heights) {
    const size_t vertices = (static_cast<size_t>(size) + 1) * (static_cast<size_t>(size) + 1);
    heights.resize(size ? vertices : 0, 0.0f);
    landSize_ = size;
    heights_ = std::move(heights);
}

float GameMap::getTerrainHeight(float x, float z) const {
    const float size = static_cast<float>(landSize_);
    if (!hasLandscape() || !(x >= 0.0f && z >= 0.0f && x <= size && z <= size))
        return -10.0f;
    const size_t row = static_cast<size_t>(landSize_) + 1;
    const size_t x0 = std::min(static_cast<size_t>(x), static_cast<size_t>(landSize_) - 1);
    const size_t z0 = std::min(static_cast<size_t>(z), static_cast<size_t>(landSize_) - 1);
    const float fx = x - static_cast<float>(x0);
    const float fz = z - static_cast<float>(z0);
    const float h00 = heights_[z0 * row + x0];
    const float h10 = heights_[z0 * row + x0 + 1];
    const float h01 = heights_[(z0 + 1) * row + x0];
    const float h11 = heights_[(z0 + 1) * row + x0 + 1];
    const float top = h00 + (h10 - h00) * fx;
    const float bottom = h01 + (h11 - h01) * fx;
    return top + (bottom - top) * fz;
}

} // namespace QNL
