// Buildings entering the map: the bare object, the placed building or road with its cleared
// ground, claimed cells and construction order, the terramorphing area, the placements held
// while the step's batches walk the lists, and the undergrowth exclusion bits that placement
// sets.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/buildings/TerramorphingCell.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/frame/EventSystem.h"
#include "game/map/BuildingAreaCollector.h"
#include "game/map/BuildingAreaPileCollector.h"
#include "game/render/UndergrowthLayer.h"
#include "game/terrain/GameGeometry.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/world/GameResource.h"
#include "game/world/GameResourcesGrid.h"
#include "game/world/ResourceOut.h"
#include "game/ui/WindowManager.h"
#include "game/ui/WindowProfessions.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace QNL {

namespace {

// Logs, stone, ore and hay: the classes that builders clear off a site.
constexpr uint16_t siteClearingClassMask = 71;
constexpr int32_t creationTypeRoad = 12;
constexpr uint32_t creationFlagRemoved = 0x2;
constexpr int buildingCreatedEvent = 9;
constexpr const char* terramorphingName = "Terramorphing";
constexpr const char* terramorphingEventText = "terramorphing";
// The side of the largest land a level has.
constexpr int32_t largestLandSize = 2048;

// A side below 0 or wider than the land has cells without end.
bool sidesFitLand(int32_t width, int32_t length, uint16_t landSize) {
    const int32_t most = landSize != 0 ? static_cast<int32_t>(landSize) : largestLandSize;
    return width >= 0 && length >= 0 && width <= most && length <= most;
}

// A kind of fixed size is 1 by 1 whatever sides are passed; only the others take them.
bool takesPassedSides(const std::string& name) {
    if (name.empty() || name == terramorphingName)
        return true;
    const GameConfig* gameConfig = GameConfig::getInstance();
    return !gameConfig->hasBuildingCfg(name) || gameConfig->getBuildingCfg(name).isCellsBuilding();
}

// The next frame in game redraws the minimap; safe from the level and worker threads.
void requestMiniMapRedraw() {
    if (WindowManager::hasInstance())
        WindowManager::getInstance()->requestMiniMapRedraw();
}

} // namespace

std::shared_ptr<Building> GameMap::newBuilding(const std::string& name, const D3DXVECTOR2& position, float angle,
                                               int32_t width, int32_t length, uint32_t uid) {
    std::shared_ptr<Building> building;
    guardedStep(QNL_HERE, "GameMap.newBuilding", [&] {
        if (name.empty() || name == terramorphingName) {
            building = std::make_shared<Building>(nullptr, position, uid, width, length, angle);
            return;
        }
        GameConfig* gameConfig = GameConfig::getInstance();
        if (!gameConfig->hasBuildingCfg(name)) {
            QLOG(2) << "build not found [" << name << "]";
            return;
        }
        const BuildingConfig& config = gameConfig->getBuildingCfg(name);
        const bool cells = config.isCellsBuilding();
        building = std::make_shared<Building>(&config, position, uid, cells ? width : 1, cells ? length : 1, angle);
    });
    return building;
}

void GameMap::prepareBuildingGround(Building& building, bool buildMask) {
    std::vector<ObjectUID> found;
    if (bigResourceGrid) {
        BuildingAreaCollector inside;
        inside.area = building.getCleaningArea();
        inside.classMask = siteClearingClassMask;
        GameResourcesGrid::visitInRect(*bigResourceGrid, inside);
        for (const GameResourceSource* source : inside.result)
            found.push_back(source->getUID());
    }
    // Queued ones count as trouble too; the queue keeps each UID once.
    for (const ObjectUID uid : found)
        addResourceToRemove(uid, false);
    BuildingAreaPileCollector piles;
    piles.area = building.area;
    collectObjectsInRect(piles);
    building.setWorkMode("trouble", std::to_string(found.size() + piles.result.size()));
    if (buildMask)
        building.createGround();
}

std::shared_ptr<Building> GameMap::createBuilding(const std::string& name, const D3DXVECTOR2& position, float angle,
                                                  int32_t width, int32_t length, uint32_t uid,
                                                  const std::vector<TerramorphingCell>* terramorphing,
                                                  const pugi::xml_node* node, uint32_t version) {
    std::shared_ptr<Building> building;
    // A place or an angle that is no number (a script's) has a footprint without bounds.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(angle)) {
        QLOG(3) << "ERROR! Can't create building [" << name << "] at [" << position.x << ", " << position.y
                << "] angle " << angle << ": not a number";
        return building;
    }
    if (takesPassedSides(name) && !sidesFitLand(width, length, landSize_)) {
        QLOG(2) << "GameMap.createBuilding: size [" << width << ", " << length << "] of [" << name
                << "] is outside the map";
        return building;
    }
    guardedStep(QNL_HERE, "GameMap.createBuilding", [&] {
        building = newBuilding(name, position, angle, width, length, uid);
        if (!building)
            return;
        if (terramorphing && !terramorphing->empty())
            building->setTerramorphing(terramorphing);
        building->initBuilding();
        if (building->getType() == creationTypeRoad) {
            addRoad(building);
        } else {
            setHazardMapUpdateFlag();
            addBuilding(building);
        }
        if (building->getConfig()) {
            deleteSmallResources(building->area);
            prepareBuildingGround(*building, true);
        }
        queueConstruction(building->getUID(), false);
        building->clearGrass();
        markNoUndergrowthRect(building->area.x0, building->area.y0, building->area.x1 + 1, building->area.y1 + 1);
        requestUndergrowthClean();
        if (node)
            building->load(*node, version);
        // A loaded road may carry a removal order: its cell stays as it is.
        if ((building->flags.load() & creationFlagRemoved) == 0)
            updateBuildingCells(*building, true);
        building->updateWorldGeometry();
        addEventUID(buildingCreatedEvent, building->getConfig() ? name : std::string(), building->getUID());
        requestMiniMapRedraw();
        updateProfessionsCount();
    });
    return building;
}

std::shared_ptr<Building> GameMap::createTerramorphingArea(const D3DXVECTOR2& position, int32_t width, int32_t length,
                                                           const std::vector<TerramorphingCell>& cells, uint32_t uid,
                                                           const pugi::xml_node* node, uint32_t version) {
    if (!sidesFitLand(width, length, landSize_)) {
        QLOG(2) << "GameMap.createTerramorphingArea: size [" << width << ", " << length << "] is outside the map";
        return nullptr;
    }
    std::shared_ptr<Building> area = newBuilding(std::string(), position, 0.0f, width, length, uid);
    area->initBuilding();
    area->setTerramorphing(&cells);
    addBuilding(area);
    deleteSmallResources(area->area);
    removeStaticsInArea(area->area);
    prepareBuildingGround(*area, false);
    queueConstruction(area->getUID(), false);
    area->clearGrass();
    markNoUndergrowthRect(area->area.x0, area->area.y0, area->area.x1 + 1, area->area.y1 + 1);
    requestUndergrowthClean();
    if (node)
        area->load(*node, version);
    updateBuildingCells(*area, true);
    area->updateWorldGeometry();
    addEventUID(buildingCreatedEvent, terramorphingEventText, area->getUID());
    requestMiniMapRedraw();
    updateProfessionsCount();
    return area;
}

void GameMap::holdPlacements() {
    placementHolds_.fetch_add(1);
}

void GameMap::releasePlacements() {
    std::lock_guard<std::mutex> lock(heldPlacementsMutex_);
    if (placementHolds_.fetch_sub(1) != 1)
        return;
    // In the order made: of equal UIDs the earlier goes first, as it would have at once.
    for (std::pair<std::shared_ptr<Building>, bool>& held : heldPlacements_) {
        if (held.second)
            insertRoad(std::move(held.first));
        else
            insertBuilding(std::move(held.first));
    }
    heldPlacements_.clear();
    heldPlacementsSize_ = 0;
}

size_t GameMap::heldPlacementCount() const {
    std::lock_guard<std::mutex> lock(heldPlacementsMutex_);
    return heldPlacements_.size();
}

bool GameMap::holdPlacement(std::shared_ptr<Building>& placement, bool road) {
    if (placementHolds_.load() == 0)
        return false;
    std::lock_guard<std::mutex> lock(heldPlacementsMutex_);
    // The last hold may have ended meanwhile: its release counts down under this mutex.
    if (placementHolds_.load() == 0)
        return false;
    heldPlacements_.emplace_back(std::move(placement), road);
    heldPlacementsSize_ = heldPlacements_.size();
    return true;
}

std::shared_ptr<Building> GameMap::findHeldPlacement(uint32_t uid) const {
    if (heldPlacementsSize_.load() == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(heldPlacementsMutex_);
    for (const std::pair<std::shared_ptr<Building>, bool>& held : heldPlacements_)
        if (held.first->getUID() == uid)
            return held.first;
    return nullptr;
}

void GameMap::markNoUndergrowthRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t n = static_cast<int32_t>(landSize_);
    if (noUndergrowthBits_.size() * 64 < static_cast<size_t>(n) * static_cast<size_t>(n))
        return;
    // Two placements' rectangles may share a word of bits.
    const std::unique_lock<std::mutex> ground = lockPlacementGround();
    const int32_t left = std::max(x0, 0), right = std::min(x1, n - 1);
    const int32_t top = std::max(y0, 0), bottom = std::min(y1, n - 1);
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x) {
            const size_t bit = static_cast<size_t>(y) * static_cast<size_t>(n) + static_cast<size_t>(x);
            noUndergrowthBits_[bit / 64] |= uint64_t(1) << (bit % 64);
        }
}

bool GameMap::isNoUndergrowth(int32_t x, int32_t y) const {
    const int32_t n = static_cast<int32_t>(landSize_);
    if (x < 0 || y < 0 || x >= n || y >= n)
        return false;
    const size_t bit = static_cast<size_t>(y) * static_cast<size_t>(n) + static_cast<size_t>(x);
    return bit / 64 < noUndergrowthBits_.size() && (noUndergrowthBits_[bit / 64] >> (bit % 64) & 1u) != 0;
}

} // namespace QNL
