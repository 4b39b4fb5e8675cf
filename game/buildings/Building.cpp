#include "game/buildings/Building.h"

#include "game/buildings/BuildingGround.h"

#include "game/citizens/Human.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/PlantConfig.h"
#include "game/map/GameMap.h"
#include "game/map/HouseWaysInfo.h"
#include "game/map/ScriptCell.h"
#include "game/script/LuaFuncNames.h"
#include "game/script/LuaGlobalFuncs.h"
#include "game/script/MapQueries.h"
#include "game/config/ResourceConfig.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/MathUtils.h>
#include <engine/lua/LuaMachine.h>
#include <engine/lua/LuaStackValue.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <engine/core/RandomStream.h>

namespace QNL {

std::atomic<uint64_t> Building::buildingCounter{0};

namespace {

const char* const changeNames[] = {"onInventoryChange", "onVisitorsChange", "onWorkersChange",
                                   "onMaxWorkersChange", "onAnimalsChange",  "onDestroy"};

// The configuration named by a building's "upgrade" or plant type; null for an empty name or
// one that is not configured.
const BuildingConfig* findBuildingConfig(const std::string& name) {
    if (name.empty())
        return nullptr;
    GameConfig* config = GameConfig::getInstance();
    if (!config->hasBuildingCfg(name)) {
        QLOG(0) << "build not found [" << name << "]";
        return nullptr;
    }
    return &config->getBuildingCfg(name);
}

std::string buildingClassName(const BuildingConfig* config) {
    return config && !config->getLuaClass().empty() ? config->getLuaClass() : std::string("Building");
}

void counterAdd(std::atomic<uint64_t>& counter, int64_t delta) {
    uint64_t value = counter.load();
    while (!counter.compare_exchange_weak(value, value + static_cast<uint64_t>(delta))) {
    }
}

} // namespace

Building::Building(const BuildingConfig* config_, const D3DXVECTOR2& position, ObjectUID uid, int32_t width,
                   int32_t length, float angle_)
    : GameObject(uid, buildingClassName(config_)), angle(angle_), config(config_),
      iconTimer(static_cast<uint16_t>(randomNumber() % 500)) {
    // The callback table is filled before any callback is called.
    static const bool namesFilled = !getLuafuncNames().empty();
    (void)namesFilled;
    if (config && !config->upgrade.empty())
        upgradeConfig = findBuildingConfig(config->upgrade);
    guardedStep(QNL_HERE, "Building(constructor)", [&] {
        counterAdd(buildingCounter, 1);
        if (config && config->width != 0 && config->length != 0) {
            widthCells = static_cast<int32_t>(config->width);
            lengthCells = static_cast<int32_t>(config->length);
        } else {
            widthCells = width;
            lengthCells = length;
        }
        setStateDirect(BUILDING_PLACED);
        setPos(position);
        // The post-exit and post-enter lists (after the game object's own post-enter handler).
        globalExit[1].handlers.push_back(makeFuncPtr(this, &Building::onStateExit));
        globalEnter[1].handlers.push_back(makeFuncPtr(this, &Building::onStateEnter));
        LuaMutexGuard lock(*this);
        if (hasLuaMethod("getFuncBitMask")) {
            LuaStackValue mask = luaCall("getFuncBitMask");
            funcMask = static_cast<uint32_t>(mask.toInt(0));
        }
        luaCallEx(BF_INIT, funcMask);
        if (config && config->isHarborBuilding())
            setFlag(HARBOR);
        refreshAllResStatistic();
    });
}

Building::~Building() {
    luaCallEx(BF_ON_DESTROY, funcMask);
    if (fireSound)
        stopFireSound();
    notifyListeners(ON_DESTROY);
    counterAdd(buildingCounter, -1);
    removeBrushesAndLights();
    if (GameMap::hasInstance() && sceneHandle.isValid())
        GameMap::getInstance()->removeBrush(sceneHandle);
    releaseResourceGroups();
    deleteEmitter();
    releaseIcons();
    delete ground;
    delete instancesGenerator;
}

void Building::initBuilding() {
    guardedStep(QNL_HERE, "Building.initBuilding", [&] {
        LuaMutexGuard lock(*this);
        const D3DXVECTOR2 position = getPos();
        area = BuildingArea::oriented(position, static_cast<float>(getWidthDefault()),
                                      static_cast<float>(getLengthDefault()), angle);
        if (config) {
            const float dx = config->modelCenter.x - static_cast<float>(getWidthDefault()) / 2.0f;
            const float dz = config->modelCenter.y - static_cast<float>(getLengthDefault()) / 2.0f;
            const float c = std::cos(angle), s = std::sin(angle);
            center = D3DXVECTOR2(position.x + dx * c + dz * s, position.y - dx * s + dz * c);
            if (!outputGroup)
                luaCallEx(BF_GENERATE_RESOURCE_AREA, funcMask);
        } else {
            setState(BUILDING_BUILT);
            center = position;
        }
        changeHandlers.push_back(makeResourceChangeHandler(this, &Building::onStorageChanged));
        generateResourceBuildArea();
        resetMaxWorkerCount();
        luaCallEx(BF_ON_STATE_CHANGE, funcMask);
        const int32_t type = getType();
        if (type == Apiary || type == Pasture) {
            const uint32_t cells = getCellCount();
            for (const auto& entry : config->buildResources)
                cellBuildResources[entry.first] = entry.second * cells;
            if (upgradeConfig)
                for (const auto& entry : upgradeConfig->buildResources)
                    cellUpgradeResources[entry.first] = entry.second * cells;
        } else if (type == Planting) {
            initPlantCells();
        }
    });
}

std::vector<std::string> Building::getLuafuncNames() {
    std::vector<std::string> names = getBuildingLuafuncNames();
    for (const std::string& name : names)
        if (name.empty())
            QLOG_STOP << "Name isn't defined";
    return names;
}

int Building::luaGetLuafuncNames(lua_State* L) {
    pushStringArray(L, getLuafuncNames());
    return lua_gettop(L);
}

std::string Building::floatToString(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::wstring getResourcePrefabW(const std::string& name) {
    return GameConfig::getInstance()->getResourceCfg(name).getPrefab();
}

// --- configuration, state and flags ---

int32_t Building::getType() const {
    return config ? config->type : static_cast<int32_t>(Terra);
}

std::string Building::getName() const {
    return config ? config->name : std::string();
}

std::string Building::getProfession() const {
    return config ? config->profession : std::string();
}

void Building::setState(unsigned int newState) {
    const unsigned int oldState = getState();
    setStateDirect(newState);
    // Nothing hides them on a finished building without workers (a house).
    if (newState == BUILDING_BUILT && oldState != BUILDING_BUILT)
        hideSiteIcons();
    if (GameMap::hasInstance())
        GameMap::getInstance()->onBuildingStateChanged(this, oldState, newState);
}

bool Building::isBuildNow() const {
    const unsigned int state = getState();
    return state == BUILDING_PLACED || state == BUILDING_TERRAMORPHING || state == BUILDING_CONSTRUCTION ||
           state == BUILDING_DEMOLITION;
}

bool Building::isWorking() const {
    return getState() == BUILDING_BUILT && !hasFlag(BURNING);
}

uint32_t Building::setFlag(uint32_t mask) {
    uint32_t value = flags.load();
    while ((value & mask) == 0 && !flags.compare_exchange_weak(value, value | mask)) {
    }
    return value;
}

void Building::resetFlag(uint32_t mask) {
    uint32_t value = flags.load();
    while ((value & mask) != 0 && !flags.compare_exchange_weak(value, value ^ mask)) {
    }
}

// --- values of the configuration ---

uint32_t Building::getStorageClass() const {
    return config ? config->storageClass : storageClassDefault;
}

bool Building::isTargetForEnemies() const {
    return config && !config->damageIgnore;
}

bool Building::isFlammable() const {
    return config && config->extinguishCount != 0;
}

int32_t Building::getConceivingBabyChance() const {
    return config ? config->conceivingBaby : 0;
}

uint32_t Building::getCapacityDefault() const {
    return config ? config->capacity : 10000u;
}

float Building::getWorkTimeScale() const {
    return config ? config->workTimeScale : 1.0f;
}

float Building::getActionRadius() const {
    return config ? config->actionRadius : 0.0f;
}

bool Building::haveDoor() const {
    return config && config->haveDoor;
}

bool Building::useRealTimeAnimation() const {
    return config && config->useRealTimeAnimation;
}

bool Building::isSizable() const {
    return config && (config->width == 0 || config->length == 0);
}

int32_t Building::getHappiness() const {
    return (config ? config->happiness : 0) + BuffList::getHappiness() + mapHappiness;
}

// --- maxima ---

uint32_t Building::getDurabilityMax() const {
    return (config ? config->durability : 1u) * getCellCount();
}

uint32_t Building::getBuildTimeMax() const {
    if (hasFlag(UPGRADING))
        return getUpgradeTimeMax() * getCellCount();
    if (hasFlag(REVERTING))
        return 0;
    return (config ? config->buildTime : 1u) * getCellCount();
}

uint32_t Building::getUpgradeTimeMax() const {
    const int32_t type = getType();
    if (config && (type == Apiary || type == Pasture || type == Planting)) {
        // The upgrade of a cell building takes its own build time; asking getBuildTimeMax
        // here would recurse while UPGRADING is set.
        return config->buildTime * getCellCount();
    }
    return upgradeConfig ? upgradeConfig->buildTime : 1u;
}

uint32_t Building::getUpgradeLevelCount() const {
    if (!config || config->prefabSteps.size() <= 1)
        return 0;
    return static_cast<uint32_t>(config->prefabSteps.size() - 1);
}

uint32_t Building::getUpgradeLevelTime() const {
    const uint32_t levels = getUpgradeLevelCount();
    return levels == 0 ? 0 : getBuildTimeMax() / levels;
}

void Building::setBuildTime(uint32_t value) {
    buildWork = value;
    if (buildWork == getBuildTimeMax())
        durability = getDurabilityMax();
}

float Building::getIntegrity() const {
    const uint32_t max = getBuildTimeMax();
    return max == 0 ? 0.0f : static_cast<float>(buildWork) / static_cast<float>(max);
}

uint32_t Building::getBuildPercent() const {
    // A script's work far beyond the maximum is held to the unsigned range.
    return truncateToUint32(getIntegrity() * 100.0f);
}

// --- cells ---

float Building::getCellSize() const {
    const GameParams& params = GameConfig::getInstance()->params;
    switch (getType()) {
    case Apiary:
        return static_cast<float>(params.getUint("apiaryCellSize"));
    case Pasture:
        return static_cast<float>(params.getUint("pastureCellSize"));
    case Planting:
        return static_cast<float>(params.getUint(getName() == "Field" ? "fieldCellSize" : "gardenCellSize"));
    default:
        return 0.0f;
    }
}

uint32_t Building::getCellsPerBuilder() const {
    const GameParams& params = GameConfig::getInstance()->params;
    switch (getType()) {
    case Apiary:
        return params.getUint("apiaryCellsPerBuilder");
    case Pasture:
        return params.getUint("pastureCellsPerBuilder");
    case Planting:
        return params.getUint(getName() == "Field" ? "fieldCellsPerBuilder" : "gardenCellsPerBuilder");
    default:
        return 0;
    }
}

uint32_t Building::getCellsPerWorker() const {
    const GameParams& params = GameConfig::getInstance()->params;
    switch (getType()) {
    case Apiary:
        return params.getUint("apiaryCellsPerWorker");
    case Pasture:
        return params.getUint("pastureCellsPerWorker");
    case Planting:
        return params.getUint(getName() == "Field" ? "fieldCellsPerWorker" : "gardenCellsPerWorker");
    default:
        return 0;
    }
}

namespace {

// Cells along one side of a cell building: the side less the 1-cell border on both ends,
// divided by the cell size; 1 when the size is 0.
uint32_t cellsAlong(float extent, float cellSize) {
    if (cellSize == 0.0f)
        return 1;
    const int32_t inner = static_cast<int32_t>(extent + 0.0001f) - 2;
    const uint32_t size = static_cast<uint32_t>(cellSize);
    if (inner <= 0 || size == 0)
        return 0;
    return static_cast<uint32_t>(inner) / size;
}

} // namespace

uint32_t Building::getWidthCells() const {
    return cellsAlong(area.getPtMax().x - area.getPtMin().x, getCellSize());
}

uint32_t Building::getLengthCells() const {
    return cellsAlong(area.getPtMax().y - area.getPtMin().y, getCellSize());
}

uint32_t Building::getCellCount() const {
    const uint32_t count = getWidthCells() * getLengthCells();
    return count == 0 ? 1 : count;
}

bool Building::horizontalBeds() const {
    return getCellSize() == 0.0f || getWidthCells() >= getLengthCells();
}

int Building::hasTurnedBeds() const {
    return getType() == Planting && !horizontalBeds() ? 1 : 0;
}

// --- work modes, limits and notifications ---

void Building::setWorkMode(const std::string& name, const std::string& value) {
    // The end of the construction would stop on an inventory it cannot read: a script's is refused.
    ResourceList amounts;
    if (name == "upgrade_inv" && !readUpgradeInventory(value, amounts)) {
        QLOG(3) << "ERROR! Building.setWorkMode [upgrade_inv] bad upgrade inventory [" << value
                << "] for building [" << getName() << "]";
        return;
    }
    std::lock_guard<std::mutex> lock(workModesMutex);
    workModes[name] = value;
}

std::string Building::getWorkMode(const std::string& name) const {
    std::lock_guard<std::mutex> lock(workModesMutex);
    const auto it = workModes.find(name);
    return it == workModes.end() ? std::string() : it->second;
}

uint32_t Building::getResourceLimit(const std::string& name) const {
    if (getState() != BUILDING_BUILT)
        return 0;
    const auto it = resourceLimits.find(name);
    return it == resourceLimits.end() ? 0 : it->second;
}

void Building::setResourceLimit(const std::string& name, uint32_t value) {
    resourceLimits[name] = value;
}

void Building::clearResourcesLimits() {
    resourceLimits.clear();
}

void Building::notifyListeners(int32_t change) {
    if (!eventNotifications)
        return;
    LuaMutexGuard lock(*this);
    if (change < 0 || change > ON_DESTROY)
        throw std::runtime_error("Unknown BuildingChangeID value");
    // A script that turned the notifications on for a class without the listener method: the
    // first change says so and turns them off again.
    if (!hasLuaMethod("notifyListeners")) {
        QLOG(3) << "no notifyListeners function";
        eventNotifications = false;
        return;
    }
    luaCall("notifyListeners", std::string(changeNames[change]));
}

void Building::generateResourceBuildArea() {
    luaCallEx(BF_GENERATE_RESOURCE_BUILD_AREA, funcMask);
}

void Building::doEvent(const std::string& name, int32_t p1, int32_t p2) {
    luaCallEx(BF_ON_EVENT, funcMask, name, p1, p2);
}

void Building::callOnTimeout(uint32_t ms) {
    luaCallEx(BF_ON_TIMEOUT, funcMask, ms);
}

void Building::callAnimationFunc() {
    guardedStep(QNL_HERE, "Building.callAnimationFunc", [&] {
        luaCallEx(BF_ON_ANIMATION, funcMask, animationTime);
        animationTime = 0;
    });
}

std::map<std::string, uint32_t> Building::needResources() {
    const unsigned int state = getState();
    if (state == BUILDING_CONSTRUCTION)
        return getResourcesToBuilding();
    if (state == BUILDING_BUILT)
        luaCallEx(BF_RESOURCES_CALCULATION, funcMask);
    return {};
}

void Building::playSelectSound() {
    if (getState() == BUILDING_BUILT && config && !config->sound.empty())
        playSound2D(config->sound);
}

void Building::resetMaxWorkerCount() {
    maxWorkerCount = getGlobalMaxWorkerCount();
    notifyListeners(ON_MAX_WORKERS_CHANGE);
}

// --- position ---

D3DXVECTOR3 Building::getPos3D() {
    if (heightDirty) {
        LuaStackValue answer = luaCallEx(BF_ON_HEIGHT_CALCULATION, funcMask);
        const D3DXVECTOR2 position = getPos();
        float height = answer.toNumber(0.0f);
        // A script's height that is no number or lies beyond the map's reach would put the
        // model, its pivots and its brushes nowhere: the building stands at 0 instead.
        if (!(std::fabs(height) <= scriptCoordinateLimit)) {
            QLOG(2) << "Building.getPos3D: height [" << height << "] from onHeightCalculation for building ["
                    << getName() << "] u [" << getUID() << "] is not a height on the map: it stands at 0";
            height = 0.0f;
        }
        pos3D = D3DXVECTOR3(position.x, height, position.y);
        matrixDirty = true;
        heightDirty = false;
    }
    return pos3D;
}

void Building::setPos(const D3DXVECTOR2& position) {
    if (!(std::fabs(position.x) <= scriptCoordinateLimit && std::fabs(position.y) <= scriptCoordinateLimit)) {
        QLOG(2) << "Building.setPos: [" << position.x << ", " << position.y << "] for building [" << getName()
                << "] u [" << getUID() << "] is not a place on the map: it stays at [" << pos.x << ", "
                << pos.y << "]";
        return;
    }
    GameObject::setPos(position);
}

void Building::onTransform() {
    heightDirty = true;
    if (instancesGenerator)
        instancesGenerator->setTransform(getWorldMatrix());
}

float Building::getTerrainHeight0(int32_t x, int32_t y) const {
    for (const TerramorphingCell& cell : terramorphingCells)
        if (cell.x == x && cell.y == y)
            return cell.targetHeight;
    return GameMap::hasInstance() ? GameMap::getInstance()->getCellHeight(x, y) : -10.0f;
}

void Building::getTerrainDelta(float& underWater, float& aboveWater) const {
    underWater = 0.0f;
    aboveWater = 0.0f;
    const GameMap* map = GameMap::hasInstance() ? GameMap::getInstance() : nullptr;
    for (const TerramorphingCell& cell : terramorphingCells) {
        const float current = map ? map->getCellHeight(cell.x, cell.y) : -10.0f;
        float under = 0.0f, above = 0.0f;
        splitRangeAtZero(current, cell.targetHeight, under, above);
        underWater += under;
        aboveWater += above;
    }
}

// --- storage ---

void Building::setResourceCount(const std::string& name, unsigned count) {
    GameObject::setResourceCount(name, count);
    refreshResStatistic(name, count);
    notifyListeners(ON_INVENTORY_CHANGE);
}

bool Building::deposit(const ResourceList& list) {
    if (!GameObject::deposit(list))
        return false;
    for (const auto& entry : list)
        refreshResStatistic(entry.first, getResourceCount(entry.first));
    notifyListeners(ON_INVENTORY_CHANGE);
    return true;
}

bool Building::depositReserved(const ResourceList& list) {
    if (!GameObject::depositReserved(list))
        return false;
    for (const auto& entry : list)
        refreshResStatistic(entry.first, getResourceCount(entry.first));
    notifyListeners(ON_INVENTORY_CHANGE);
    return true;
}

bool Building::retrieve(const ResourceList& list) {
    if (!GameObject::retrieve(list))
        return false;
    if (getState() == BUILDING_DEMOLITION && buildWork == 0 && isStorageEmpty())
        build(-1);
    for (const auto& entry : list)
        refreshResStatistic(entry.first, getResourceCount(entry.first));
    notifyListeners(ON_INVENTORY_CHANGE);
    return true;
}

void Building::clearStorage() {
    GameObject::clearStorage();
    refreshAllResStatistic();
    notifyListeners(ON_INVENTORY_CHANGE);
}

void Building::showWindow(bool changed) {
    if (hasLuaMethod("showWindow"))
        luaCall("showWindow", changed);
}

bool Building::isConsume(const std::string& name) {
    if (!hasLuaMethod("isConsume"))
        return false;
    return luaCall("isConsume", name).toBool(false);
}

// --- relocation ---

float Building::getRelocationCost(const Human* citizen, float weight) const {
    return getRelocationCost(citizen, weight, getLivingCount());
}

float Building::getRelocationCost(const Human* citizen, float weight, uint32_t livingCount) const {
    const GameParams& params = GameConfig::getInstance()->params;
    const uint32_t n = livingCount + (citizen->getHouse() == this ? 0u : 1u);
    const float c = std::max(static_cast<float>(n) / static_cast<float>(maxWorkerCount) - weight + 1.0f, 0.0f);
    const float f = (c / weight + 1.0f) * 0.5f;
    const HouseWaysInfo* record = GameMap::getInstance()->getHouseWays(getUID());
    float d = 200.0f * f;
    if (const Building* workHouse = citizen->getWorkHouse()) {
        const auto entry =
            record ? record->buildingLengths.find(workHouse->getUID()) : std::map<uint32_t, float>::const_iterator();
        if (record && entry != record->buildingLengths.end()) {
            d = entry->second;
        } else {
            const D3DXVECTOR2 a = getPos();
            const D3DXVECTOR2 w = workHouse->getPos();
            d = 2.0f * std::sqrt((a.x - w.x) * (a.x - w.x) + (a.y - w.y) * (a.y - w.y));
        }
        d = d * f * params.getFloat("workerRelocationWorkCoeff");
    }
    const float b = record ? record->minBarnLength : 10000.0f;
    const float cost = b * f * params.getFloat("workerRelocationBarnCoeff") + d;
    // A house without places must still sort.
    return std::isnan(cost) ? std::numeric_limits<float>::max() : cost;
}

} // namespace QNL
