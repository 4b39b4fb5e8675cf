#include "game/actions/TerramorphingOverlay.h"

#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/render/WorldRenderer.h"
#include "game/terrain/BuildPlaceChecker.h"
#include "game/terrain/HeighTransform.h"

#include <engine/core/Guarded.h>
#include <engine/render/Graphics.h>

namespace QNL {

namespace terramorphingoverlay {

const Landscape* landscape() {
    return GameMap::hasInstance() ? GameMap::getInstance()->getLandscape() : nullptr;
}

// The vertex grid of the landscape: n x n heights, cells 0..n - 2 usable.
struct HeightGrid {
    const float* heights;
    int32_t n;
    bool usable(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < n - 1 && y < n - 1; }
    float at(int32_t x, int32_t y) const {
        return heights[static_cast<size_t>(y) * static_cast<size_t>(n) + static_cast<size_t>(x)];
    }
    bool dry(int32_t x, int32_t y) const {
        return at(x, y) > 0.0f && at(x + 1, y) > 0.0f && at(x + 1, y + 1) > 0.0f && at(x, y + 1) > 0.0f;
    }
};

HeightGrid gridOf(const Landscape& land) {
    return HeightGrid{land.getHeights(), static_cast<int32_t>(land.size)};
}

// At least one usable cell of the ring just outside rect is dry.
bool touchesLand(const HeightGrid& grid, const CellRect& rect) {
    for (int32_t y = rect.y0 - 1; y <= rect.y1 + 1; ++y)
        for (int32_t x = rect.x0 - 1; x <= rect.x1 + 1; ++x) {
            const bool ring = x == rect.x0 - 1 || y == rect.y0 - 1 || x == rect.x1 + 1 || y == rect.y1 + 1;
            if (ring && grid.usable(x, y) && grid.dry(x, y))
                return true;
        }
    return false;
}

uint32_t verdictOf(const BuildPlaceChecker::TerramorphingPlace& checker, const CellRect& rect, int32_t x,
                   int32_t y) {
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    return checker.evaluateCell(rect, x, y, up, up, false);
}

} // namespace terramorphingoverlay

namespace terramorphing {

void showOverlay(const std::string& name, const std::vector<OverlayVertex>& vertices, const wchar_t* texture) {
    if (!Graphics::hasInstance() || !Graphics::getInstance()->getRenderDevice(0))
        return;
    setOverlay(name, vertices, vertices.empty() ? RefPtr<Texture>() : Graphics::getInstance()->LoadTexture(texture, false),
               1);
}

} // namespace terramorphing

int32_t fillBuildingOverlay(std::vector<OverlayVertex>& vertices, const CellRect& rect,
                            const BuildPlaceChecker::TerramorphingPlace& checker, HeighTransform* transform) {
    using namespace terramorphingoverlay;
    int32_t status = terramorphing::areaOk;
    guardedStep(QNL_HERE, "fillBuildingOverlay", [&] {
        const Landscape* land = landscape();
        if (!land) {
            status = terramorphing::noLandscape;
            return;
        }
        const HeightGrid grid = gridOf(*land);
        const bool onLand = touchesLand(grid, rect);
        const auto height = [&](int32_t x, int32_t y) {
            const float stored = grid.at(x, y);
            return transform && checker.checkCell(x, y) ? transform->apply(x, y, stored) : stored;
        };
        for (int32_t y = rect.y0; y <= rect.y1; ++y)
            for (int32_t x = rect.x0; x <= rect.x1; ++x) {
                if (!grid.usable(x, y)) {
                    status = terramorphing::cellRefused;
                    continue;
                }
                const float h00 = height(x, y), h10 = height(x + 1, y);
                const float h11 = height(x + 1, y + 1), h01 = height(x, y + 1);
                uint32_t colour = !checker.cellSet || checker.checkPlace(x, y) ? terramorphing::paintedColour
                                                                               : terramorphing::unpaintedColour;
                const bool edge = x == rect.x0 || y == rect.y0 || x == rect.x1 || y == rect.y1;
                if (edge && !onLand) {
                    status = terramorphing::noLandContact;
                    colour = terramorphing::refusedColour;
                }
                const uint32_t verdict = verdictOf(checker, rect, x, y);
                if (verdict != 0) {
                    status = static_cast<int32_t>(verdict);
                    colour = terramorphing::refusedColour;
                }
                const float fx = static_cast<float>(x), fy = static_cast<float>(y);
                vertices.push_back({fx, h00, fy, colour, 0.0f, 0.0f});
                vertices.push_back({fx + 1.0f, h10, fy, colour, 1.0f, 0.0f});
                vertices.push_back({fx + 1.0f, h11, fy + 1.0f, colour, 1.0f, 1.0f});
                vertices.push_back({fx, h00, fy, colour, 0.0f, 0.0f});
                vertices.push_back({fx + 1.0f, h11, fy + 1.0f, colour, 1.0f, 1.0f});
                vertices.push_back({fx, h01, fy + 1.0f, colour, 0.0f, 1.0f});
            }
    });
    return status;
}

int32_t checkPlaceCells(const CellRect& rect, const BuildPlaceChecker::TerramorphingPlace& checker) {
    using namespace terramorphingoverlay;
    const Landscape* land = landscape();
    if (!land)
        return terramorphing::noLandscape;
    const HeightGrid grid = gridOf(*land);
    for (int32_t y = rect.y0; y <= rect.y1; ++y)
        for (int32_t x = rect.x0; x <= rect.x1; ++x) {
            if (!grid.usable(x, y))
                return terramorphing::cellRefused;
            const uint32_t verdict = verdictOf(checker, rect, x, y);
            if (verdict != 0)
                return static_cast<int32_t>(verdict);
        }
    return terramorphing::areaOk;
}

} // namespace QNL
