// Terramorphing: the work estimates of the tools and the map, the cell list of a building
// with its work shares, and the step that turns construction work into height changes.
#include "game/buildings/Building.h"

#include "game/buildings/BuildingGround.h"
#include "game/buildings/ResourceGroup.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/frame/EventSystem.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/terrain/GameGeometry.h"
#include "game/terrain/HeighTransform.h"
#include "game/terrain/HeightMap.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/lua/LuaMachine.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace QNL {

namespace {

// Game event: a building was completed.
constexpr int terramorphingCompletedEvent = 10;

uint64_t terramorphingVertexKey(int32_t x, int32_t y) {
    return static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32 | static_cast<uint32_t>(y);
}

// One vertex of a work estimate: read its height, transform it, list and sum a change.
void estimateTerramorphingVertex(int32_t x, int32_t y, HeighTransform& transform,
                                 std::vector<TerramorphingCell>* cells, TerramorphingVolume& volume) {
    const float h = GameMap::getInstance()->getCellHeight(x, y);
    const float t = transform.apply(x, y, h);
    if (!(std::fabs(h - t) > terramorphingThreshold))
        return;
    if (cells)
        cells->push_back(TerramorphingCell{t, h, 0.0f, x, y});
    volume.add(h, t);
}

bool terramorphingVertexListed(const std::vector<TerramorphingCell>* cells, int32_t x, int32_t y) {
    if (!cells)
        return false;
    return std::any_of(cells->begin(), cells->end(),
                       [&](const TerramorphingCell& cell) { return cell.x == x && cell.y == y; });
}

} // namespace

void TerramorphingVolume::add(float from, float to) {
    float under = 0.0f;
    float above = 0.0f;
    splitRangeAtZero(from, to, under, above);
    underWater += under;
    aboveWater += above;
}

TerramorphingFactors TerramorphingFactors::fromConfig() {
    const GameParams& params = GameConfig::getInstance()->params;
    TerramorphingFactors factors;
    factors.workPerMeter = params.getFloat("terramorphingWorkPerMeter");
    factors.workUnderwaterPerMeter = params.getFloat("terramorphingWorkUnderwaterPerMeter");
    factors.heightPerUpdate = params.getFloat("terramorphingHeightPerUpdate");
    return factors;
}

float TerramorphingFactors::work(const TerramorphingVolume& volume) const {
    return workPerMeter * volume.aboveWater + workUnderwaterPerMeter * volume.underWater;
}

uint32_t TerramorphingFactors::stepUnit() const {
    const float unit = workPerMeter * heightPerUpdate;
    // Below 1 the unit would truncate to 0 and a step would never end.
    return unit >= 1.0f ? static_cast<uint32_t>(std::min(unit, 4294967295.0f)) : 1u;
}

float TerramorphingFactors::underWaterStepFactor() const {
    return workUnderwaterPerMeter > 0.0f ? workPerMeter / workUnderwaterPerMeter : 1.0f;
}

uint32_t calcTerramorphingWorkRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, HeighTransform* transform,
                                   std::vector<TerramorphingCell>* cells) {
    if (!transform)
        return 0;
    TerramorphingVolume volume;
    for (int32_t y = y0; y <= y1 + 1; ++y)
        for (int32_t x = x0; x <= x1 + 1; ++x)
            estimateTerramorphingVertex(x, y, *transform, cells, volume);
    return static_cast<uint32_t>(TerramorphingFactors::fromConfig().work(volume));
}

uint32_t calcTerramorphingWorkArea(const BuildingArea& area, HeighTransform* transform,
                                   std::vector<TerramorphingCell>* cells) {
    if (!transform)
        return 0;
    TerramorphingVolume volume;
    for (int32_t cy = area.y0; cy <= area.y1 + 1; ++cy)
        for (int32_t cx = area.x0; cx <= area.x1 + 1; ++cx) {
            if (!area.containCell(cx, cy))
                continue;
            const int32_t corners[4][2] = {{cx, cy}, {cx + 1, cy}, {cx, cy + 1}, {cx + 1, cy + 1}};
            for (const auto& corner : corners)
                if (!terramorphingVertexListed(cells, corner[0], corner[1]))
                    estimateTerramorphingVertex(corner[0], corner[1], *transform, cells, volume);
        }
    return static_cast<uint32_t>(TerramorphingFactors::fromConfig().work(volume));
}

void Building::setTerramorphing(const std::vector<TerramorphingCell>* cells) {
    guardedStep(QNL_HERE, "Building.setTerramorphing", [&] {
        setStateDirect(BUILDING_PLACED);
        resetMaxWorkerCount();
        if (!cells)
            return;
        terramorphingCells = *cells;
        TerramorphingVolume volume;
        for (const TerramorphingCell& cell : terramorphingCells)
            volume.add(cell.targetHeight, cell.startHeight);
        if (volume.underWater > terramorphingThreshold || volume.aboveWater > terramorphingThreshold)
            updateTerramorphingWeights(TerramorphingFactors::fromConfig().work(volume));
        setWorkMode("terr_u_th", floatToString(volume.underWater));
        setWorkMode("terr_th", floatToString(volume.aboveWater));
    });
}

void Building::updateTerramorphingWeights(float totalWork) {
    const TerramorphingFactors factors = TerramorphingFactors::fromConfig();
    const float scale = 1.0f / totalWork;
    for (TerramorphingCell& cell : terramorphingCells) {
        TerramorphingVolume volume;
        volume.add(cell.targetHeight, cell.startHeight);
        cell.weight = factors.work(volume) * scale;
    }
}

bool Building::isTerramorphingOnly() const {
    return !terramorphingCells.empty() && config == nullptr;
}

bool Building::needsTerramorphing() const {
    return !terramorphingCells.empty() && config != nullptr;
}

bool Building::shapeTerramorphing(int32_t work) {
    if (work <= 0)
        return false;
    const TerramorphingFactors factors = TerramorphingFactors::fromConfig();
    const uint32_t unit = factors.stepUnit();
    const uint64_t total = uint64_t{buildWork} + static_cast<uint64_t>(work);
    if (total < unit) {
        buildWork = static_cast<uint32_t>(total);
        return false;
    }
    // Whole units become height; the rest waits for the next call.
    const uint64_t steps = total / unit;
    buildWork = static_cast<uint32_t>(total - steps * unit);
    const float amount = static_cast<float>(steps) * factors.heightPerUpdate;

    GameMap* map = GameMap::getInstance();
    // The first listed cell of each vertex.
    std::unordered_map<uint64_t, const TerramorphingCell*> cellAt;
    cellAt.reserve(terramorphingCells.size());
    for (const TerramorphingCell& cell : terramorphingCells)
        cellAt.emplace(terramorphingVertexKey(cell.x, cell.y), &cell);

    bool waterTouched = false;
    bool done = true;
    const int32_t vx0 = area.x0, vy0 = area.y0, vx1 = area.x1 + 1, vy1 = area.y1 + 1;
    std::vector<float> heights;
    if (vx1 >= vx0 && vy1 >= vy0)
        heights.reserve(static_cast<size_t>(vx1 - vx0 + 1) * static_cast<size_t>(vy1 - vy0 + 1));
    const float underWaterFactor = factors.underWaterStepFactor();
    for (int32_t y = vy0; y <= vy1; ++y)
        for (int32_t x = vx0; x <= vx1; ++x) {
            const float h = map->getCellHeight(x, y);
            const auto found = cellAt.find(terramorphingVertexKey(x, y));
            if (found == cellAt.end()) {
                heights.push_back(h);
                continue;
            }
            const TerramorphingCell& cell = *found->second;
            const float target = cell.targetHeight;
            if (!waterTouched && (h <= 0.0f || target <= 0.0f))
                waterTouched = true;
            if (h <= 0.0f && target > 0.0f)
                map->fishing(D3DXVECTOR2(static_cast<float>(x), static_cast<float>(y)));
            const float factor = h > 0.0f ? 1.0f : underWaterFactor;
            const float diff = target - h;
            const float d = std::min(std::fabs(diff), cell.weight * amount * factor);
            heights.push_back(diff > 0.0f ? h + d : h - d);
            if (std::fabs(diff) > d && std::fabs(diff) > terramorphingThreshold && cell.weight > terramorphingThreshold)
                done = false;
        }
    if (Landscape* landscape = map->getLandscape()) {
        landscape->setHeightRect(vx0, vy0, vx1, vy1, heights);
        if (waterTouched)
            landscape->getHeightMap().restartDistanceField = true;
    }
    resetGroundVertices();
    // The material piles stand on the new terrain.
    if (materialsGroup)
        materialsGroup->setPosition(materialsGroup->getPos());
    for (int32_t y = area.y0 - 1; y <= area.y1 + 1; ++y)
        for (int32_t x = area.x0 - 1; x <= area.x1 + 1; ++x)
            map->refreshCellPassability(x, y);
    if (!done) {
        updateWorldGeometry();
        return false;
    }
    return true;
}

void Building::completeTerramorphing() {
    GameMap* map = GameMap::getInstance();
    guardedStep(QNL_HERE, "Building - terramorphing complete", [&] {
        buildWork = 0;
        if (getType() == Pavement && hasLuaMethod("getSavedBuildWork")) {
            LuaMutexGuard lock(*this);
            const int32_t saved = luaCall("getSavedBuildWork").toInt(0);
            // Below 0 it would read as a work beyond any build time and finish the pavement at once.
            if (saved < 0) {
                QLOG(3) << "Error! Building.getSavedBuildWork: [" << saved << "] for building [" << getName()
                        << "] u [" << getUID() << "] is below 0: its construction starts at 0";
            }
            buildWork = saved < 0 ? 0u : static_cast<uint32_t>(saved);
        }
        const bool removing = isTerramorphingOnly();
        if (removing) {
            removeAllAnimals();
            removeAllWorkers();
            removeAllVisitors();
            releaseResourceOuts();
            map->removeBuildingOnUpdate(*this);
            setFlag(WORKED);
        } else {
            terramorphingCells.clear();
            setState(BUILDING_CONSTRUCTION);
        }
        updateBuildingCells(*this, true);
        updateWorldGeometry();
        if (removing)
            addEventUID(terramorphingCompletedEvent, "terramorphing", getUID());
    });
}

} // namespace QNL
