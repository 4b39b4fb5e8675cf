// Where a resource source may stand: the place test of a kind and the spacing to the
// neighbouring sources, listed or still queued. (The cell test, the near-water test and the
// choice of a kind live with the ecosystem.)
#include "game/map/GameMap.h"

#include "game/config/GameConfig.h"
#include "game/config/ResourceSourceConfig.h"
#include "game/render/Landscape.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/world/GameResource.h"

#include <cmath>

namespace QNL {

namespace {

constexpr uint32_t spacingLogsClass = 1;
constexpr uint16_t spacingBigClassMask = 71;
constexpr uint16_t spacingSmallClassMask = 40;
// Logs, plants, herbs and hay keep away from water when asked.
constexpr uint32_t placeWaterShyClassMask = 105;

// Too close: the required distance (both radii, or 1 between a tree and anything else) is
// greater than the distance.
bool spacingTooClose(const D3DXVECTOR2& position, uint32_t resourceClass, float radius, const D3DXVECTOR2& other,
                     uint32_t otherClass, float otherRadius) {
    const float dx = other.x - position.x, dy = other.y - position.y;
    const bool logs = resourceClass == spacingLogsClass, otherLogs = otherClass == spacingLogsClass;
    const float required = logs == otherLogs ? radius + otherRadius : 1.0f;
    return required > std::sqrt(dx * dx + dy * dy);
}

// The grid neighbours of a class mask in [x0, x1) by [y0, y1).
struct SpacingVisitor {
    D3DXVECTOR2 position;
    uint32_t resourceClass = 0;
    float radius = 0.0f;
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    uint16_t classMask = 0;
    bool tooClose = false;

    // What visit passes over without the source.
    bool skips(float x, float y, uint16_t otherClass) const {
        return tooClose || (otherClass & classMask) == 0 || x < x0 || x >= x1 || y < y0 || y >= y1;
    }

    void visit(GameResourceSource* source) {
        if (tooClose || (source->getResourceClass() & classMask) == 0)
            return;
        const D3DXVECTOR2 p = source->getPos();
        if (p.x < x0 || p.x >= x1 || p.y < y0 || p.y >= y1)
            return;
        const ResourceSourceConfig* config = source->getCfg();
        tooClose = spacingTooClose(position, resourceClass, radius, p, source->getResourceClass(),
                                   config ? config->getRadius() : 0.0f);
    }
};

} // namespace

bool GameMap::checkResourceSpacing(const D3DXVECTOR2& position, const ResourceSourceConfig& config) {
    if (!isResourceCellFree(position))
        return false;
    const float radius = config.getRadius();
    const float reach = radius + GameConfig::getInstance()->maxResourceSourceRadius;
    SpacingVisitor visitor;
    visitor.position = position;
    visitor.resourceClass = config.getResourceClass();
    visitor.radius = radius;
    visitor.x0 = position.x - reach;
    visitor.y0 = position.y - reach;
    visitor.x1 = position.x + reach;
    visitor.y1 = position.y + reach;
    const std::pair<ResourceGridBase*, uint16_t> grids[] = {{bigResourceGrid.get(), spacingBigClassMask},
                                                              {smallResourceGrid.get(), spacingSmallClassMask}};
    for (const auto& [grid, mask] : grids) {
        if (!grid)
            continue;
        visitor.classMask = mask;
        grid->visitRect(visitor.x0, visitor.y0, visitor.x1, visitor.y1, visitor);
        if (visitor.tooClose)
            return false;
    }
    {
        std::lock_guard<std::mutex> lock(growingSmallNewMutex_);
        for (const auto& growing : resourcesGrowingSmallNew_) {
            const ResourceSourceConfig* other = growing->getCfg();
            if (other && spacingTooClose(position, visitor.resourceClass, radius, growing->getPos(),
                                         other->getResourceClass(), other->getRadius()))
                return false;
        }
    }
    std::lock_guard<std::mutex> lock(resourceSourcesNewMutex_);
    for (const auto& source : resourceSourcesNew_) {
        const ResourceSourceConfig* other = source ? source->getCfg() : nullptr;
        if (other && spacingTooClose(position, visitor.resourceClass, radius, source->getPos(),
                                     source->getResourceClass(), other->getRadius()))
            return false;
    }
    return true;
}

bool GameMap::isResourcePlaceValid(const D3DXVECTOR2& position, const ResourceSourceConfig& config, float minHeight,
                                   float maxHeight, uint32_t minSlope, uint32_t maxSlope, bool aboveWater,
                                   bool waterTest, float waterRadius) const {
    const float height = getTerrainHeight(position.x, position.y);
    if (aboveWater && height <= 0.0f)
        return false;
    if (waterTest && (config.getResourceClass() & placeWaterShyClassMask) != 0 && isNearWater(waterRadius, position))
        return false;
    const uint32_t slope = landscape_ ? landscape_->getSlope(position.x, position.y) : 0;
    return minHeight < height && height < maxHeight && minSlope <= slope && slope <= maxSlope;
}

} // namespace QNL
