// Upgrade, demolition, damage and repair of a building.
#include "game/buildings/Building.h"

#include "game/config/BuildingConfig.h"
#include "game/frame/EventSystem.h"
#include "game/map/GameMap.h"
#include "game/script/ShareToScripts.h"
#include "game/ui/WindowProfessions.h"

#include <engine/core/Log.h>
#include <engine/core/CheckedCast.h>

#include <cmath>
#include <limits>

namespace QNL {

namespace {

void upgradeLog(const Building& building, std::string text, int colour = 0) {
    logUIPosition(text, building.getPos(), 1, colour);
}

std::string upgradeVisibleName(const Building& building) {
    const BuildingConfig* config = building.getConfig();
    return config ? localize(config->getVisibleName()) : std::string();
}

// A script's number as an amount: negative and NaN give 0, large values the maximum.
uint32_t upgradeAmount(float amount) {
    if (!(amount > 0.0f))
        return 0;
    if (amount >= 4294967295.0f)
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(amount);
}

} // namespace

void Building::StartUpgrade() {
    if (config && config->isHarborBuilding())
        setFlag(UPGRADE_PENDING);
    if (hasFlag(BURNING) || getState() != BUILDING_BUILT)
        return;
    if (getAnimalCount() != 0) {
        upgradeLog(*this, localize("@log_upgrade_with_animal@"), 2);
        return;
    }
    const bool hasUpgrade = (config && !config->upgrade.empty()) || !getWorkMode("upgrade_name").empty();
    if (!hasUpgrade)
        return;
    std::string inventory;
    for (const auto& entry : getResources()) {
        if (entry.second == 0)
            continue;
        if (!inventory.empty())
            inventory += ",";
        inventory += entry.first + "|" + std::to_string(entry.second);
    }
    setWorkMode("upgrade_inv", inventory);
    setFlag(UPGRADING);
    removeAllAnimals();
    removeAllWorkers();
    removeAllVisitors();
    clearStorage();
    setState(BUILDING_CONSTRUCTION);
    resetFlag(COMPLETE);
    if (GameMap::hasInstance())
        GameMap::getInstance()->queueConstruction(getUID(), false);
    resetMaxWorkerCount();
    updateProfessionsCount();
    releaseResourceOuts();
    generateResourceBuildArea();
    addEventUID(13, getName(), getUID());
    if (!hasFlag(HARBOR))
        upgradeLog(*this, upgradeVisibleName(*this) + localize("@log_bld_start_upgrd@"));
    luaCallEx(BF_ON_STATE_CHANGE, funcMask);
    updateModel();
    refreshPrefab();
}

bool Building::readUpgradeInventory(const std::string& text, ResourceList& amounts) {
    if (text.empty())
        return true;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(',', start);
        const std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t bar = item.find('|');
        unsigned count = 0;
        if (bar == std::string::npos || !convertsTo(item.substr(bar + 1), count))
            return false;
        amounts[item.substr(0, bar)] = count;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

void Building::depositUpgradeInventory() {
    const std::string text = getWorkMode("upgrade_inv");
    if (text.empty())
        return;
    ResourceList amounts;
    if (!readUpgradeInventory(text, amounts))
        QLOG_STOP << "Error upgrd resorces in building: " << text;
    deposit(amounts);
    setWorkMode("upgrade_inv", "");
}

bool Building::startDestroy() {
    const unsigned int old = getState();
    if (old == BUILDING_DEMOLITION)
        return false;
    if (hasFlag(UPGRADING)) {
        resetFlag(UPGRADING);
        setFlag(REVERTING);
        checkBuildResources();
        return false;
    }
    if (hasFlag(REVERTING))
        return false;
    if (old == BUILDING_BUILT) {
        if (hasFlag(BURNING))
            return false;
        if (getAnimalCount() != 0 && getProfession() == "pasture") {
            upgradeLog(*this, localize("@log_destroy_with_animal@"), 2);
            return false;
        }
        setFlag(DEMOLISH_ORDERED);
    }
    removeAllAnimals();
    removeAllWorkers();
    removeAllVisitors();
    releaseResourceOuts();
    setState(BUILDING_DEMOLITION);
    luaCallEx(BF_ON_STATE_CHANGE, funcMask);
    updateModel();
    refreshPrefab();
    fadeOutGround();
    const bool nothingBuilt = old == BUILDING_PLACED || old == BUILDING_TERRAMORPHING ||
                              (old == BUILDING_CONSTRUCTION && !hasFlag(COMPLETE));
    if (isStorageEmpty() && nothingBuilt) {
        if (GameMap::hasInstance())
            GameMap::getInstance()->removeBuildingOnUpdate(*this);
        addEventUID(12, getName(), getUID());
        upgradeLog(*this, localize("@log_bld_destr@"));
        setFlag(WORKED);
        return true;
    }
    if (GameMap::hasInstance())
        GameMap::getInstance()->queueConstruction(getUID(), false);
    resetMaxWorkerCount();
    updateProfessionsCount();
    addEventUID(11, getName(), getUID());
    upgradeLog(*this, upgradeVisibleName(*this) + localize("@log_bld_start_destr@"));
    if (getState() == BUILDING_DEMOLITION && buildWork == 0 && isStorageEmpty())
        build(-1);
    return true;
}

void Building::damage(float amount, bool force) {
    const uint32_t units = upgradeAmount(amount);
    if (!config || units == 0 || getState() != BUILDING_BUILT)
        return;
    if (config->damageIgnore && !force)
        return;
    if (GameMap::hasInstance())
        GameMap::getInstance()->addBuildingDamage(getUID(), units);
}

void Building::applyDamage(uint32_t amount) {
    if (!config || amount == 0 || getState() != BUILDING_BUILT)
        return;
    const uint32_t old = durability;
    const bool full = old == getDurabilityMax();
    durability = old > amount ? old - amount : 0;
    if (durability > 0) {
        if (full) {
            luaCallEx(BF_ON_STATE_CHANGE, funcMask);
            updateModel();
            refreshPrefab();
        }
        return;
    }
    if (hasFlag(BURNING)) {
        setFlag(BURNT);
        resetFlag(BURNING);
    } else {
        setFlag(RUINED);
    }
    removeAllAnimals();
    removeAllWorkers();
    removeAllVisitors();
    clearStorage();
    setState(BUILDING_RUIN);
    updateProfessionsCount();
    releaseResourceOuts();
    luaCallEx(BF_ON_STATE_CHANGE, funcMask);
    updateModel();
    refreshPrefab();
}

void Building::repair(float amount) {
    const uint32_t units = upgradeAmount(amount);
    {
        std::lock_guard<std::mutex> lock(buildMutex);
        const uint32_t max = getDurabilityMax();
        if (units == 0 || hasFlag(BURNING) || getState() != BUILDING_BUILT || durability >= max)
            return;
        durability = units <= max - durability ? durability + units : max;
        if (durability != max)
            return;
    }
    // The script runs after buildMutex is released: it may repair the building itself.
    luaCallEx(BF_ON_STATE_CHANGE, funcMask);
    updateModel();
    refreshPrefab();
}

bool Building::isDamaged() const {
    return config && getState() == BUILDING_BUILT && durability != getDurabilityMax();
}

} // namespace QNL
