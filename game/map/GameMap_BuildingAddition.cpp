// The scripts' building additions without the player's tools: a building finished at once, a
// site still to be built, a dragged area building, a terramorphing area with its height
// changes, and the footprint tests that the additions and the loader of saved buildings use.
#include "game/map/GameMap.h"
#include "game/map/ScriptCell.h"

#include "game/actions/BuildingArea.h"
#include "game/buildings/Building.h"
#include "game/buildings/TerramorphingCell.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/terrain/BuildPlaceChecker.h"
#include "game/terrain/CellRect.h"
#include "game/terrain/HeightFlattenSlopeTransform.h"
#include "game/terrain/HeightHillTransform.h"
#include "game/terrain/HeightRampTransform.h"
#include "game/terrain/HeightVerticalTransform.h"
#include "game/terrain/MedianBuildingAreaFilterTransform.h"

#include <engine/core/Log.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

namespace QNL {

namespace {

constexpr float additionDegreesToRadians = 0.017453292f;
// Quarter turns are angle numbers 0 to 3.
constexpr float additionQuarterTurns[4] = {0.0f, 90.0f, 180.0f, 270.0f};
constexpr float additionMapEdge = 1.1f;

std::unique_ptr<HeighTransform> makeAreaTransform(int32_t type, const CellRect& rect, float amount, int32_t value) {
    switch (type) {
    case 0:
        return std::make_unique<HeightFlattenSlopeTransform>(rect, amount, value);
    case 1:
        return std::make_unique<HeightVerticalTransform>(rect, amount, value);
    case 2:
        return std::make_unique<HeightRampTransform>(rect, amount, value);
    case 3:
        return std::make_unique<HeightHillTransform>(rect, amount, value);
    default:
        return nullptr;
    }
}

// The median filter's radius: half the larger side, at most 5, and 2 when smaller.
int32_t additionFilterRadius(int32_t larger) {
    const int32_t radius = std::min(larger / 2, 5);
    return radius <= 2 ? 2 : radius;
}

// A script's wrong name answers nil with one line instead of stopping the game.
const BuildingConfig* additionConfig(const std::string& name) {
    GameConfig* gameConfig = GameConfig::getInstance();
    if (gameConfig->hasBuildingCfg(name))
        return &gameConfig->getBuildingCfg(name);
    QLOG(2) << "build not found [" << name << "]";
    return nullptr;
}

// The sizable kinds' cell size, largest and smallest size and smallest area, by name.
struct SizableLimits {
    int32_t cellSize, sizeMax, sizeMin, areaMin;
};

SizableLimits sizableLimits(const std::string& name) {
    const char* prefix = name == "Field" ? "field" : name == "Garden" ? "garden" : name == "Apiary" ? "apiary" : "pasture";
    const GameParams& params = GameConfig::getInstance()->params;
    const std::string p(prefix);
    return {std::max<int32_t>(1, static_cast<int32_t>(params.getUint(p + "CellSize"))),
            static_cast<int32_t>(params.getUint(p + "SizeMax")), static_cast<int32_t>(params.getUint(p + "SizeMin")),
            static_cast<int32_t>(params.getUint(p + "AreaMin"))};
}

} // namespace

Building* GameMap::addConstructedBuilding(const std::string& name, float x, float y, float angle, int32_t width,
                                          int32_t length) {
    if (!scriptCellInGrid("addConstructedBuilding", scriptCell(std::floor(x)), scriptCell(std::floor(y))))
        return nullptr;
    const std::shared_ptr<Building> building = createBuilding(name, D3DXVECTOR2(x, y), angle, width, length);
    if (!building)
        return nullptr;
    deleteBigResources(building->area);
    building->instantlyBuild();
    removeFromConstructionQueue(building->getUID());
    return building.get();
}

Building* GameMap::addConstructedBuildingWithAngleNum(const std::string& name, float x, float y, uint32_t angleNumber,
                                                      int32_t width, int32_t length) {
    return addConstructedBuilding(name, x, y, additionQuarterTurns[angleNumber & 3] * additionDegreesToRadians, width,
                                  length);
}

Building* GameMap::addBuilding(const std::string& name, float x, float y, float angle) {
    const BuildingConfig* config = additionConfig(name);
    if (!config)
        return nullptr;
    const int32_t width = static_cast<int32_t>(config->width), length = static_cast<int32_t>(config->length);
    const D3DXVECTOR2 centre(x, y);
    BuildingArea area;
    if (!isBuildingAreaInMap(centre, config, angle, width, length, &area))
        return nullptr;
    const BuildPlaceChecker::BuildingAreaPlace rule(*config);
    const float c = std::cos(angle), s = std::sin(angle);
    // A footprint cell's kind from its centre turned back into the unturned mask.
    const PlaceEvaluator evaluate = [&](const BuildPlaceChecker::CellRect&, int32_t cx, int32_t cy,
                                        const D3DXVECTOR3& normalA, const D3DXVECTOR3& normalB,
                                        bool wet) -> uint32_t {
        if (!rule.acceptsCellType(BuildPlaceChecker::cellTypeAt(cx, cy)))
            return BuildPlaceChecker::placeForbidden;
        const float dx = static_cast<float>(cx) + 0.5f - x, dy = static_cast<float>(cy) + 0.5f - y;
        const int32_t column = static_cast<int32_t>(std::floor(dx * c - dy * s + static_cast<float>(width) * 0.5f));
        const int32_t row = static_cast<int32_t>(std::floor(dx * s + dy * c + static_cast<float>(length) * 0.5f));
        int32_t kind = INDOOR_NEUTRALLY;
        const size_t index = static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column);
        if (column >= 0 && row >= 0 && column < width && row < length && index < rule.cellKinds->size())
            kind = (*rule.cellKinds)[index];
        if (kind == INDOOR_WATER)
            return wet ? BuildPlaceChecker::placeFree : BuildPlaceChecker::placeForbidden;
        if (kind == INDOOR_NORMAL && wet)
            return BuildPlaceChecker::placeForbidden;
        return BuildPlaceChecker::isTooSteep(rule.cosAngleMax, normalA, normalB) ? BuildPlaceChecker::placeTooSteep
                                                                               : BuildPlaceChecker::placeFree;
    };
    BuildPlaceChecker::CellRect rect;
    rect.x0 = area.x0;
    rect.y0 = area.y0;
    rect.x1 = area.x1;
    rect.y1 = area.y1;
    std::unique_ptr<MedianBuildingAreaFilterTransform> transform;
    if (scanPlace(rect, nullptr, evaluate, &area) != 0) {
        transform = std::make_unique<MedianBuildingAreaFilterTransform>(area, additionFilterRadius(std::max(width, length)));
        if (scanPlace(rect, transform.get(), evaluate, &area) != 0)
            return nullptr;
    }
    std::vector<TerramorphingCell> cells;
    if (transform)
        calcTerramorphingWorkArea(area, transform.get(), &cells);
    return createBuilding(name, centre, angle, 0, 0, 0, &cells).get();
}

Building* GameMap::addSizebleBuilding(const std::string& name, float x1, float y1, float x2, float y2,
                                      uint32_t angleNumber) {
    const BuildingConfig* config = additionConfig(name);
    if (!config)
        return nullptr;
    const SizableLimits limits = sizableLimits(name);
    const int32_t maxLen = limits.sizeMax * limits.cellSize;
    // Per axis: the dragged length rounded up to whole cell sizes, and the rectangle from the
    // first corner towards the second, one cell beyond the length at each end.
    const auto axis = [&](float first, float second, int32_t& low, int32_t& high) {
        const int32_t a = scriptCell(first), b = scriptCell(second);
        const int32_t d = b - a, step = d < 0 ? -1 : 1;
        const int32_t units = static_cast<int32_t>(
            std::ceil(static_cast<float>(std::abs(d) - 1) / static_cast<float>(limits.cellSize)));
        const int32_t len = std::min(std::max(limits.cellSize * units, limits.cellSize), maxLen);
        const int32_t end = a + (len + 1) * step;
        low = std::min(a, end);
        high = std::max(a, end);
        return len;
    };
    BuildPlaceChecker::CellRect rect;
    const int32_t lenX = axis(x1, x2, rect.x0, rect.x1), lenY = axis(y1, y2, rect.y0, rect.y1);
    const int32_t cellsX = lenX / limits.cellSize, cellsY = lenY / limits.cellSize;
    const bool sizeValid = cellsX >= limits.sizeMin && cellsY >= limits.sizeMin && cellsX * cellsY >= limits.areaMin;
    const BuildPlaceChecker::SizableBuildingPlace rule(
        std::cos(static_cast<float>(config->anglePlaceMax) * additionDegreesToRadians), sizeValid,
        config->canBePlacedAtPavement);
    const PlaceEvaluator evaluate = [&rule](const BuildPlaceChecker::CellRect& r, int32_t cx, int32_t cy,
                                            const D3DXVECTOR3& normalA, const D3DXVECTOR3& normalB, bool wet) {
        return rule.evaluateCell(r, cx, cy, normalA, normalB, wet);
    };
    std::unique_ptr<MedianAreaFilterTransform> transform;
    bool fits = scanPlace(rect, nullptr, evaluate) == 0;
    if (!fits) {
        transform = std::make_unique<MedianAreaFilterTransform>(
            rect, additionFilterRadius(std::max(rect.x1 - rect.x0, rect.y1 - rect.y0)));
        fits = scanPlace(rect, transform.get(), evaluate) == 0;
    }
    if (!sizeValid || !fits)
        return nullptr;
    std::vector<TerramorphingCell> cells;
    if (transform)
        calcTerramorphingWorkRect(rect.x0, rect.y0, rect.x1, rect.y1, transform.get(), &cells);
    const int32_t w = rect.x1 - rect.x0 + 1, l = rect.y1 - rect.y0 + 1;
    const D3DXVECTOR2 centre(static_cast<float>(rect.x0) + static_cast<float>(w) * 0.5f,
                             static_cast<float>(rect.y0) + static_cast<float>(l) * 0.5f);
    const uint32_t turn = angleNumber & 3;
    const bool across = turn == 1 || turn == 3;
    return createBuilding(name, centre, additionQuarterTurns[turn] * additionDegreesToRadians, across ? l : w,
                          across ? w : l, 0, &cells)
        .get();
}

Building* GameMap::addTerramorphingArea(int32_t type, int32_t centreX, int32_t centreY, int32_t width, int32_t length,
                                        int32_t value, float amount) {
    if (width <= 0 || length <= 0 || !scriptCellInGrid("addTerramorphingArea", centreX, centreY))
        return nullptr;
    // The terramorphing tool's largest side, and never more than the land: each cell is listed.
    int32_t most = std::max<int32_t>(
        static_cast<int32_t>(std::min<uint32_t>(GameConfig::getInstance()->params.getUint("terramorphingSizeMax"),
                                                std::numeric_limits<int32_t>::max())),
        1);
    if (hasLandscape())
        most = std::min<int32_t>(most, landSize_);
    if (width > most || length > most) {
        QLOG(2) << "GameMap.addTerramorphingArea: size [" << width << ", " << length << "] is above " << most;
        return nullptr;
    }
    // An amount that is no number would give heights that are none.
    if (!std::isfinite(amount)) {
        QLOG(2) << "GameMap.addTerramorphingArea: amount " << amount << " is not a number";
        return nullptr;
    }
    CellRect rect;
    rect.x0 = static_cast<int32_t>(static_cast<float>(centreX) - static_cast<float>(width) * 0.5f);
    rect.x1 = rect.x0 + width - 1;
    rect.y0 = static_cast<int32_t>(static_cast<float>(centreY) - static_cast<float>(length) * 0.5f);
    rect.y1 = rect.y0 + length - 1;
    std::unique_ptr<HeighTransform> transform = makeAreaTransform(type, rect, amount, value);
    std::vector<TerramorphingCell> cells;
    for (int32_t y = rect.y0; y <= rect.y1 + 1; ++y)
        for (int32_t x = rect.x0; x <= rect.x1 + 1; ++x) {
            const float old = getCellHeight(x, y);
            TerramorphingCell cell;
            cell.startHeight = old;
            cell.targetHeight = transform ? transform->apply(x, y, old) : old;
            cell.x = x;
            cell.y = y;
            cells.push_back(cell);
        }
    transform.reset();
    const D3DXVECTOR2 centre(static_cast<float>(rect.x0) + static_cast<float>(width) * 0.5f,
                             static_cast<float>(rect.y0) + static_cast<float>(length) * 0.5f);
    return createTerramorphingArea(centre, width, length, cells).get();
}

bool GameMap::isBuildingAreaInMap(const D3DXVECTOR2& centre, const BuildingConfig* config, float angle, int32_t width,
                                  int32_t length, BuildingArea* out) const {
    if (config && config->width != 0 && config->length != 0) {
        width = static_cast<int32_t>(config->width);
        length = static_cast<int32_t>(config->length);
    }
    const BuildingArea area =
        BuildingArea::oriented(centre, static_cast<float>(width), static_cast<float>(length), angle);
    if (out)
        *out = area;
    const float limit = static_cast<float>(landSize_) - additionMapEdge;
    const D3DXVECTOR2 low = area.getPtMin(), high = area.getPtMax();
    return low.x >= 0.0f && high.x <= limit && low.y >= 0.0f && high.y <= limit;
}

bool GameMap::buildingPositionFromCell(D3DXVECTOR2& out, const BuildingConfig* config, int32_t cellX, int32_t cellY,
                                       float angle, int32_t width, int32_t length) const {
    if (config && config->width != 0 && config->length != 0) {
        width = static_cast<int32_t>(config->width);
        length = static_cast<int32_t>(config->length);
    }
    const D3DXVECTOR2 trial(static_cast<float>(cellX) + (width % 2 ? 0.5f : 0.0f),
                            static_cast<float>(cellY) + (length % 2 ? 0.5f : 0.0f));
    const BuildingArea area =
        BuildingArea::oriented(trial, static_cast<float>(width), static_cast<float>(length), angle);
    const D3DXVECTOR2 low = area.getPtMin(), high = area.getPtMax();
    out = D3DXVECTOR2(static_cast<float>(cellX) + (static_cast<int32_t>(high.x - low.x + 0.0001f) % 2 ? 0.5f : 0.0f),
                      static_cast<float>(cellY) + (static_cast<int32_t>(high.y - low.y + 0.0001f) % 2 ? 0.5f : 0.0f));
    return isBuildingAreaInMap(out, nullptr, angle, width, length, nullptr);
}

} // namespace QNL
