// The scripts' building additions without the player's tools: a building finished at once, a
// terramorphing area with its height changes, and the footprint tests that the additions and
// the loader of saved buildings use.
#include "game/map/GameMap.h"

#include "game/actions/BuildingArea.h"
#include "game/buildings/Building.h"
#include "game/buildings/TerramorphingCell.h"
#include "game/config/BuildingConfig.h"
#include "game/terrain/CellRect.h"
#include "game/terrain/HeightFlattenSlopeTransform.h"
#include "game/terrain/HeightHillTransform.h"
#include "game/terrain/HeightRampTransform.h"
#include "game/terrain/HeightVerticalTransform.h"

#include <engine/core/Log.h>

#include <cmath>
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

} // namespace

Building* GameMap::addConstructedBuilding(const std::string& name, float x, float y, float angle, int32_t width,
                                          int32_t length) {
    if (!scriptCellInGrid("addConstructedBuilding", static_cast<int32_t>(std::floor(x)),
                          static_cast<int32_t>(std::floor(y))))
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

Building* GameMap::addTerramorphingArea(int32_t type, int32_t centreX, int32_t centreY, int32_t width, int32_t length,
                                        int32_t value, float amount) {
    if (width <= 0 || length <= 0 || !scriptCellInGrid("addTerramorphingArea", centreX, centreY))
        return nullptr;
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
