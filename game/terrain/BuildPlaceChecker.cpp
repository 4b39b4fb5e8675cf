#include "game/terrain/BuildPlaceChecker.h"

#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/map/GameMap.h"

#include <cmath>

namespace QNL {
namespace BuildPlaceChecker {

namespace {

constexpr float degreesToRadians = 0.017453292f;

bool hasVertex(const std::set<uint32_t>* cellSet, int32_t x, int32_t y) {
    return !cellSet || cellSet->count(vertexIndex(x, y)) != 0;
}

bool hasCellCorners(const std::set<uint32_t>* cellSet, int32_t x, int32_t y) {
    return !cellSet || (hasVertex(cellSet, x, y) && hasVertex(cellSet, x, y + 1) &&
                        hasVertex(cellSet, x + 1, y + 1) && hasVertex(cellSet, x + 1, y));
}

bool isGroundOrRoad(uint32_t type) {
    return type == 1 || type == 2 || type == 4 || type == 8;
}

// An existing terraforming area (a building without configuration) covers the cell.
bool isUnderTerramorphingArea(int32_t x, int32_t y) {
    const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
    for (const std::shared_ptr<Building>& building : GameMap::getInstance()->getBuildings()) {
        if (building->getConfig())
            continue;
        const BuildingArea& area = building->area;
        if (cx < static_cast<float>(area.x0) || cx >= static_cast<float>(area.x1 + 1) ||
            cy < static_cast<float>(area.y0) || cy >= static_cast<float>(area.y1 + 1))
            continue;
        if (area.containCell(x, y))
            return true;
    }
    return false;
}

} // namespace

uint32_t vertexIndex(int32_t x, int32_t y) {
    const uint32_t row = static_cast<uint32_t>(GameMap::getInstance()->getLandSize()) + 1;
    return static_cast<uint32_t>(y) * row + static_cast<uint32_t>(x);
}

uint8_t cellTypeAt(int32_t x, int32_t y) {
    return GameMap::getInstance()->getCellType(x, y);
}

bool TerramorphingPlace::checkPlace(int32_t x, int32_t y) const {
    return hasCellCorners(cellSet, x, y);
}

bool TerramorphingPlace::checkCell(int32_t x, int32_t y) const {
    return hasVertex(cellSet, x, y);
}

bool TerramorphingPlace::acceptsCellType(uint32_t type) const {
    return isGroundOrRoad(type) || type == 16;
}

uint32_t TerramorphingPlace::evaluateCell(const CellRect&, int32_t x, int32_t y, const D3DXVECTOR3&,
                                          const D3DXVECTOR3&, bool) const {
    if (!checkCellTypes)
        return placeFree;
    if (!acceptsCellType(cellTypeAt(x, y)))
        return placeForbidden;
    return isUnderTerramorphingArea(x, y) ? placeForbidden : placeFree;
}

bool PavementPlace::checkPlace(int32_t x, int32_t y) const {
    return hasCellCorners(cellSet, x, y);
}

bool PavementPlace::checkCell(int32_t x, int32_t y) const {
    return hasVertex(cellSet, x, y);
}

bool PavementPlace::acceptsCellType(uint32_t type) const {
    return isGroundOrRoad(type);
}

uint32_t PavementPlace::evaluateCell(const CellRect& rect, int32_t x, int32_t y, const D3DXVECTOR3&,
                                     const D3DXVECTOR3&, bool) const {
    if (!checkCellTypes)
        return placeFree;
    if (x == rect.x0 || x == rect.x1 || y == rect.y0 || y == rect.y1)
        return placeFree;
    return acceptsCellType(cellTypeAt(x, y)) ? placeFree : placeForbidden;
}

BuildingAreaPlace::BuildingAreaPlace(const BuildingConfig& config)
    : cellKinds(&config.indoorCells), width(static_cast<int32_t>(config.width)),
      length(static_cast<int32_t>(config.length)),
      cosAngleMax(std::cos(static_cast<float>(config.anglePlaceMax) * degreesToRadians)),
      canBePlacedAtPavement(config.canBePlacedAtPavement) {}

bool BuildingAreaPlace::acceptsCellType(uint32_t type) const {
    return isGroundOrRoad(type) || (type == 64 && canBePlacedAtPavement);
}

bool BuildingPlace::acceptsCellType(uint32_t type) const {
    return isGroundOrRoad(type) || type == 64;
}

uint32_t BuildingPlace::evaluateCell(const CellRect& rect, int32_t x, int32_t y, const D3DXVECTOR3& normalA,
                                     const D3DXVECTOR3& normalB, bool wet) const {
    if (!acceptsCellType(cellTypeAt(x, y)))
        return placeForbidden;
    int32_t kind = INDOOR_NEUTRALLY;
    const int64_t column = static_cast<int64_t>(x) - rect.x0, row = static_cast<int64_t>(y) - rect.y0;
    const int64_t index = row * width + column;
    if (cellKinds && column >= 0 && row >= 0 && column < width &&
        index < static_cast<int64_t>(cellKinds->size()))
        kind = (*cellKinds)[static_cast<size_t>(index)];
    if (kind == INDOOR_WATER)
        return wet ? placeFree : placeForbidden;
    if (kind == INDOOR_NORMAL && wet)
        return placeForbidden;
    return isTooSteep(cosAngleMax, normalA, normalB) ? placeTooSteep : placeFree;
}

bool SizableBuildingPlace::acceptsCellType(uint32_t type) const {
    return isGroundOrRoad(type) || (type == 64 && canBePlacedAtPavement);
}

uint32_t SizableBuildingPlace::evaluateCell(const CellRect&, int32_t x, int32_t y, const D3DXVECTOR3& normalA,
                                            const D3DXVECTOR3& normalB, bool wet) const {
    if (!acceptsCellType(cellTypeAt(x, y)) || wet)
        return placeForbidden;
    return isTooSteep(cosAngleMax, normalA, normalB) ? placeTooSteep : placeFree;
}

bool RoadPlace::acceptsCellType(uint32_t type) const {
    return isGroundOrRoad(type);
}

uint32_t RoadPlace::cellColor(const CellRect&, int32_t x, int32_t y) const {
    const uint8_t type = cellTypeAt(x, y);
    if (removeMode)
        return type == 2 || type == 4 || type == 8 ? roadColorGreen : roadColorWhite;
    if (type == 1 || (type == 2 && stoneRoad))
        return roadColorGreen;
    return roadColorWhite;
}

} // namespace BuildPlaceChecker
} // namespace QNL
