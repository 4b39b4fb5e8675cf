#include "game/actions/CellOverlay.h"

#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/render/WorldRenderer.h"

namespace QNL {
namespace CellOverlay {

namespace celloverlay {
constexpr float tile = 0.125f;
} // namespace celloverlay

bool cellOnLand(int32_t x, int32_t y) {
    if (!GameMap::hasInstance() || !GameMap::getInstance()->getLandscape())
        return false;
    const int32_t n = static_cast<int32_t>(GameMap::getInstance()->getLandscape()->size);
    return x >= 0 && y >= 0 && x <= n - 2 && y <= n - 2;
}

bool appendCell(std::vector<OverlayVertex>& out, int32_t x, int32_t y, uint32_t colour, int layout,
                const float* heights) {
    if (!cellOnLand(x, y))
        return false;
    const Landscape& land = *GameMap::getInstance()->getLandscape();
    const size_t n = land.size;
    const float* h = land.getHeights();
    const auto at = [&](int32_t cx, int32_t cy) { return h[static_cast<size_t>(cy) * n + static_cast<size_t>(cx)]; };
    const float h00 = heights ? heights[0] : at(x, y);
    const float h10 = heights ? heights[1] : at(x + 1, y);
    const float h11 = heights ? heights[2] : at(x + 1, y + 1);
    const float h01 = heights ? heights[3] : at(x, y + 1);
    const float t = layout == layoutWhole ? 1.0f : celloverlay::tile;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    out.push_back({fx, h00, fy, colour, 0.0f, 0.0f});
    out.push_back({fx + 1.0f, h10, fy, colour, t, 0.0f});
    out.push_back({fx + 1.0f, h11, fy + 1.0f, colour, t, t});
    out.push_back({fx, h00, fy, colour, 0.0f, 0.0f});
    out.push_back({fx + 1.0f, h11, fy + 1.0f, colour, t, t});
    out.push_back({fx, h01, fy + 1.0f, colour, 0.0f, t});
    return true;
}

} // namespace CellOverlay
} // namespace QNL
