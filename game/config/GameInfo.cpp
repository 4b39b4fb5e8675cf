#include "game/config/GameInfo.h"

#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/ui/WindowManager.h"
#include "game/world/GameTime.h"

#include <engine/core/CSVReader.h>
#include <engine/core/Log.h>
#include <engine/core/MathUtils.h>

#include <algorithm>
#include <cstdint>

namespace QNL {

namespace {

constexpr uint32_t maxCategoryLimit = 99999999;
constexpr uint32_t storedRefreshPeriod = 1000;

bool neverCounted(const std::string& resource) {
    return resource == "default_dress" || resource == "default_tool" || resource == "water";
}

bool flagOf(const std::map<std::string, bool>& map, const std::string& name) {
    auto it = map.find(name);
    return it != map.end() && it->second;
}

} // namespace

void GameInfo::checkLandSize() {
    switch (startGameInfo.landSize) {
    case 512:
        ecosystemTimeCoeficient = 4.0f;
        break;
    case 1024:
        ecosystemTimeCoeficient = 1.0f;
        break;
    case 2048:
        ecosystemTimeCoeficient = 0.25f;
        break;
    default:
        QLOG_STOP << "ERROR! incorrect landscape size: " << startGameInfo.landSize
                  << " (Land size should be 512, 1024 or 2048)";
    }
}

void GameInfo::followLandSize() {
    const uint32_t size = startGameInfo.landSize;
    if (size == 0)
        return;
    if (isValidLandSize(size)) {
        checkLandSize();
        return;
    }
    const float scale = 1024.0f / static_cast<float>(size);
    ecosystemTimeCoeficient = scale * scale;
}

void GameInfo::setStartGameInfo(const StartGameInfo& info) {
    startGameInfo = info;
    checkLandSize();
    GameTime::getInstance()->climatType = info.climatType;
    GameTime::emptyTemperatureCache();
}

void GameInfo::reset() {
    resetAvailable();
    storedAmounts.clear();
    blockedResources.clear();
    storedRefreshTimer = 0;
    loadLimits();
}

void GameInfo::loadLimits() {
    const CSVReader table(L"cfg/limits.csv", 1);
    for (int row = 0; row < table.getNumRows(); ++row) {
        const uint32_t max = table.getValue<uint32_t>(row, "max");
        categoryLimits[table.getValue<std::string>(row, "name")] = std::min(max, maxCategoryLimit);
    }
    const GameConfig* config = GameConfig::getInstance();
    if (!config->configsLoaded)
        return;
    for (const auto& [name, resource] : *config->resourceCfgs) {
        if (neverCounted(name))
            continue;
        storedAmounts[name] = 0;
        blockedResources[name] = false;
    }
}

void GameInfo::resetAvailable() {
    availablePlants.clear();
    availableTrees.clear();
    const GameConfig* config = GameConfig::getInstance();
    if (!config->configsLoaded)
        return;
    for (const auto& [name, plant] : *config->plantCfgs)
        (plant.field ? availablePlants : availableTrees)[name] = false;
    availableAnimals.clear();
    for (const auto& [name, animal] : *config->animalCfgs)
        if (!animal.wild && !animal.buttonId.empty())
            availableAnimals[name] = false;
    for (const DiscoveryConfig& discovery : *config->discoveryCfgs) {
        if (discovery.type == "plant")
            availablePlants[discovery.name] = true;
        else if (discovery.type == "tree")
            availableTrees[discovery.name] = true;
        else if (discovery.type == "animal")
            availableAnimals[discovery.name] = true;
    }
}

int32_t GameInfo::getResourceLimit(const std::string& resource) const {
    const std::string& category = GameConfig::getInstance()->getResourceCfg(resource).getLimitCategory();
    if (category.empty())
        return -1;
    return static_cast<int32_t>(getCategoryLimit(category));
}

void GameInfo::setResourceLimit(const std::string& resource, uint32_t value) {
    categoryLimits[GameConfig::getInstance()->getResourceCfg(resource).getLimitCategory()] = value;
}

uint32_t GameInfo::getCategoryLimit(const std::string& category) const {
    auto it = categoryLimits.find(category);
    if (it == categoryLimits.end())
        QLOG_STOP << "resource limit [" << category << "] not found";
    return it->second;
}

void GameInfo::setCategoryLimit(const std::string& category, uint32_t value) {
    categoryLimits[category] = value;
}

int32_t GameInfo::getCategoryLimitStored(const std::string& category) const {
    if (category.empty())
        return 0;
    // A name no resource has (a script may report any) belongs to no category.
    const ResourceCfgs* kinds = GameConfig::getInstance()->resourceCfgs;
    int64_t total = 0;
    for (const auto& [resource, amount] : storedAmounts) {
        if (amount == 0 || !kinds)
            continue;
        const auto kind = kinds->find(resource);
        if (kind != kinds->end() && kind->second.getLimitCategory() == category)
            total += amount;
    }
    return clampToInt32(total);
}

int32_t GameInfo::getResourceStored(const std::string& resource) const {
    auto it = storedAmounts.find(resource);
    return it == storedAmounts.end() ? 0 : it->second;
}

bool GameInfo::isResourceBlocked(const std::string& resource) const {
    return flagOf(blockedResources, resource);
}

void GameInfo::setResourceBlocked(const std::string& resource, bool blocked) {
    blockedResources[resource] = blocked;
}

void GameInfo::addStoredResource(const std::string& resource, int32_t amount) {
    if (neverCounted(resource))
        return;
    int32_t& stored = storedAmounts[resource];
    // A script may report amounts of any size: the sum is held to the range of an amount.
    stored = clampToInt32(static_cast<int64_t>(stored) + amount);
}

void GameInfo::updateStored(uint32_t elapsed) {
    storedRefreshTimer = storedRefreshTimer < elapsed ? 0 : storedRefreshTimer - elapsed;
    if (storedRefreshTimer != 0)
        return;
    storedRefreshTimer = storedRefreshPeriod;
    for (auto& [resource, amount] : storedAmounts)
        amount = 0;
    GameMap::getInstance()->updateVillageResurces();
    WindowManager::getInstance()->refreshWindows();
}

bool GameInfo::isAvailablePlant(const std::string& name) const {
    return flagOf(availablePlants, name);
}

bool GameInfo::isAvailableTree(const std::string& name) const {
    return flagOf(availableTrees, name);
}

bool GameInfo::isAvailableAnimals(const std::string& name) const {
    return flagOf(availableAnimals, name);
}

} // namespace QNL
