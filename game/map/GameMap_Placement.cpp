// The placement scan of a fixed-size building over the landscape's height map and the turning
// of its cell mask.
#include "game/map/GameMap.h"

#include <engine/core/Log.h>

#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/render/Landscape.h"
#include "game/terrain/HeighTransform.h"
#include "game/terrain/HeightMap.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace QNL {

namespace {

bool placementOverlaps(int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1,
                       const BuildPlaceChecker::CellRect& b) {
    return ax0 <= b.x1 && b.x0 <= ax1 && ay0 <= b.y1 && b.y0 <= ay1;
}

D3DXVECTOR3 placementUnitNormal(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length > 0.0f) {
        n.x /= length;
        n.y /= length;
        n.z /= length;
    }
    return n;
}

D3DXVECTOR3 placementDifference(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return D3DXVECTOR3(a.x - b.x, a.y - b.y, a.z - b.z);
}

} // namespace

void rotateCellMask(const std::vector<int32_t>& source, std::vector<int32_t>& target, uint32_t& width,
                    uint32_t& height, uint32_t turns) {
    target = source;
    for (uint32_t turn = 0; turn < turns; ++turn) {
        const std::vector<int32_t> from = target;
        const uint32_t w = width, h = height;
        target.assign(from.size(), 0);
        // The turned mask is h wide and w high: target (c', r') = source (w - 1 - r', c').
        for (uint32_t r = 0; r < w; ++r)
            for (uint32_t c = 0; c < h; ++c) {
                const size_t sourceIndex = static_cast<size_t>(w - 1 - r) + static_cast<size_t>(c) * w;
                const size_t targetIndex = static_cast<size_t>(c) + static_cast<size_t>(r) * h;
                if (sourceIndex < from.size() && targetIndex < target.size())
                    target[targetIndex] = from[sourceIndex];
            }
        width = h;
        height = w;
    }
}

uint32_t GameMap::scanBuildingPlace(const BuildPlaceChecker::CellRect& rect, HeighTransform* transform,
                                    const BuildPlaceChecker::BuildingPlace& rule) const {
    return scanPlace(rect, transform,
                     [&rule](const BuildPlaceChecker::CellRect& r, int32_t x, int32_t y, const D3DXVECTOR3& a,
                             const D3DXVECTOR3& b, bool wet) { return rule.evaluateCell(r, x, y, a, b, wet); });
}

uint32_t GameMap::scanPlace(const BuildPlaceChecker::CellRect& rect, HeighTransform* transform,
                            const PlaceEvaluator& evaluate, const BuildingArea* footprint) const {
    if (!landscape_)
        return 2;
    const HeightMap& heightMap = landscape_->getHeightMap();
    // Buildings within one cell of the rectangle; without a transform only those that
    // reshape the terrain.
    std::vector<const Building*> neighbours;
    for (const std::shared_ptr<Building>& building : buildings_) {
        if (!transform && (!building->getConfig() || !building->haveTerramorhingWork()))
            continue;
        const BuildingArea& area = building->area;
        if (!area.isEmpty() && placementOverlaps(area.x0 - 1, area.y0 - 1, area.x1 + 1, area.y1 + 1, rect))
            neighbours.push_back(building.get());
    }
    // The path grid's cells: (W - 1) x (W - 1).
    const int32_t cells = static_cast<int32_t>(heightMap.getSize()) - 1;
    const auto corner = [&](int32_t cx, int32_t cy) {
        const float stored = heightMap.getSample(cx, cy);
        const float height = transform ? transform->apply(cx, cy, stored) : stored;
        return D3DXVECTOR3(static_cast<float>(cx), height, static_cast<float>(cy));
    };
    for (int32_t y = rect.y0; y <= rect.y1; ++y) {
        for (int32_t x = rect.x0; x <= rect.x1; ++x) {
            if (footprint && !footprint->containCell(x, y))
                continue;
            if (x < 0 || x >= cells || y < 0 || y >= cells)
                return 3;
            const D3DXVECTOR3 p00 = corner(x, y), p10 = corner(x + 1, y), p11 = corner(x + 1, y + 1),
                              p01 = corner(x, y + 1);
            const bool wet = p00.y <= 0.0f || p10.y <= 0.0f || p11.y <= 0.0f || p01.y <= 0.0f;
            const D3DXVECTOR3 n1 =
                placementUnitNormal(placementDifference(p00, p10), placementDifference(p11, p10));
            const D3DXVECTOR3 n2 =
                placementUnitNormal(placementDifference(p11, p01), placementDifference(p00, p01));
            if (const uint32_t code = evaluate(rect, x, y, n1, n2, wet))
                return code;
            const bool border = x == rect.x0 || y == rect.y0 || x == rect.x1 || y == rect.y1;
            if (!border || neighbours.empty())
                continue;
            static const int32_t diagonals[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
            for (const auto& d : diagonals) {
                const int32_t cx = x + d[0], cy = y + d[1];
                if (cx < 0 || cx >= cells || cy < 0 || cy >= cells)
                    continue;
                for (const Building* neighbour : neighbours)
                    if (neighbour->area.containCell(cx, cy))
                        return 3;
            }
        }
    }
    return 0;
}

uint32_t GameMap::canBuild(const std::string& name, int32_t x, int32_t y, uint32_t rotation) const {
    // A script's wrong name is refused like a blocked place instead of stopping the game.
    if (!GameConfig::getInstance()->hasBuildingCfg(name)) {
        QLOG(2) << "build not found [" << name << "]";
        return 3;
    }
    const BuildingConfig& config = GameConfig::getInstance()->getBuildingCfg(name);
    std::vector<int32_t> kinds;
    uint32_t width = config.width, length = config.length;
    rotateCellMask(config.indoorCells, kinds, width, length, rotation % 4);
    const BuildPlaceChecker::BuildingPlace rule(
        &kinds, static_cast<int32_t>(width), static_cast<int32_t>(length),
        std::cos(static_cast<float>(config.anglePlaceMax) * 0.017453292f));
    // Worked out wide: a script's cell near the integer limits is off the land, not a wrapped rectangle.
    const int64_t x0 = static_cast<int64_t>(x) - width / 2;
    const int64_t y0 = static_cast<int64_t>(y) - length / 2;
    const int64_t x1 = x0 + static_cast<int64_t>(width) - 1;
    const int64_t y1 = y0 + static_cast<int64_t>(length) - 1;
    const auto fits = [](int64_t v) {
        return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
    };
    if (!fits(x0) || !fits(y0) || !fits(x1) || !fits(y1))
        return 3;
    BuildPlaceChecker::CellRect rect;
    rect.x0 = static_cast<int32_t>(x0);
    rect.y0 = static_cast<int32_t>(y0);
    rect.x1 = static_cast<int32_t>(x1);
    rect.y1 = static_cast<int32_t>(y1);
    return scanBuildingPlace(rect, nullptr, rule);
}

} // namespace QNL
