#include "game/actions/ActionUtils.h"

#include "game/actions/ActionController.h"
#include "game/actions/BuildingArea.h"
#include "game/app/WndFunc.h"
#include "game/buildings/Building.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/render/WorldRenderer.h"
#include "game/terrain/BuildPlaceChecker.h"

#include <engine/core/Guarded.h>
#include <engine/render/Graphics.h>
#include <plat/win.h>

#include <algorithm>
#include <cstdlib>

namespace QNL {
namespace ActionUtils {

namespace actionutils {
constexpr int32_t rectReach = 100;
constexpr float gridTile = 0.125f;

bool isTakenCell(uint8_t type) {
    return type == 16 || type == 32;
}

bool inUnconfiguredBuilding(int32_t x, int32_t y) {
    for (const auto& building : GameMap::getInstance()->getBuildings())
        if (building && !building->getConfig() && building->area.containCell(x, y))
            return true;
    return false;
}

// The system cursor converted to the main window's client pixels; false when there is no main
// window to convert with (the point then stays in screen pixels).
bool readClientCursor(POINT& point) {
    GetCursorPos(&point);
    return ScreenToClient(mainWindow, &point) != FALSE;
}
} // namespace actionutils

void collectGrid(std::vector<OverlayVertex>& out, const D3DXVECTOR2& from, const D3DXVECTOR2& to,
                 bool onlyUnconfigured) {
    if (!GameMap::hasInstance() || !GameMap::getInstance()->getLandscape())
        return;
    const Landscape& land = *GameMap::getInstance()->getLandscape();
    const int32_t n = static_cast<int32_t>(land.size);
    const float* heights = land.getHeights();
    const auto h = [&](int32_t x, int32_t y) { return heights[static_cast<size_t>(y) * static_cast<size_t>(n) + static_cast<size_t>(x)]; };
    const int32_t x0 = static_cast<int32_t>(from.x), y0 = static_cast<int32_t>(from.y);
    const int32_t x1 = static_cast<int32_t>(to.x), y1 = static_cast<int32_t>(to.y);
    for (int32_t x = x0; x <= x1; ++x) {
        for (int32_t y = y0; y <= y1; ++y) {
            if (x < 0 || y < 0 || x > n - 2 || y > n - 2)
                continue;
            if (!actionutils::isTakenCell(BuildPlaceChecker::cellTypeAt(x, y)))
                continue;
            if (onlyUnconfigured && !actionutils::inUnconfiguredBuilding(x, y))
                continue;
            const float fx = static_cast<float>(x), fy = static_cast<float>(y), t = actionutils::gridTile;
            const uint32_t c = gridTakenColour;
            out.push_back({fx, h(x, y), fy, c, 0.0f, 0.0f});
            out.push_back({fx + 1.0f, h(x + 1, y), fy, c, t, 0.0f});
            out.push_back({fx + 1.0f, h(x + 1, y + 1), fy + 1.0f, c, t, t});
            out.push_back({fx, h(x, y), fy, c, 0.0f, 0.0f});
            out.push_back({fx + 1.0f, h(x + 1, y + 1), fy + 1.0f, c, t, t});
            out.push_back({fx, h(x, y + 1), fy + 1.0f, c, 0.0f, t});
        }
    }
}

void drawGrid(const D3DXVECTOR2& from, const D3DXVECTOR2& to, bool onlyUnconfigured) {
    guardedStep(QNL_HERE, "ActionUtils::drawGrid", [&] {
        std::vector<OverlayVertex> vertices;
        collectGrid(vertices, from, to, onlyUnconfigured);
        showOverlay(gridOverlayName, vertices);
    });
}

void clearGrid() {
    clearOverlay(gridOverlayName);
}

void showOverlay(const std::string& name, const std::vector<OverlayVertex>& vertices, const wchar_t* texture) {
    if (!Graphics::hasInstance() || !Graphics::getInstance()->getRenderDevice(0))
        return;
    setOverlay(name, vertices, vertices.empty() ? RefPtr<Texture>() : Graphics::getInstance()->LoadTexture(texture, false), 1);
}

void clearOverlay(const std::string& name) {
    if (!Graphics::hasInstance())
        return;
    removeOverlay(name);
}

bool getClientCursor(int& x, int& y) {
    POINT point{};
    if (!actionutils::readClientCursor(point))
        return false;
    x = static_cast<int>(point.x);
    y = static_cast<int>(point.y);
    return true;
}

bool getCursorPoint(D3DXVECTOR2& out) {
    POINT point{};
    actionutils::readClientCursor(point);
    return ActionController::pickPoint(static_cast<int>(point.x), static_cast<int>(point.y), out);
}

bool getCursorCell(int32_t& x, int32_t& y) {
    D3DXVECTOR2 point;
    if (!getCursorPoint(point))
        return false;
    x = static_cast<int32_t>(point.x);
    y = static_cast<int32_t>(point.y);
    return true;
}

CellRect makeRect(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    const auto reach = [](int32_t a, int32_t b) {
        if (std::abs(b - a) > actionutils::rectReach)
            return b > a ? a + actionutils::rectReach : a - actionutils::rectReach;
        return b;
    };
    bx = reach(ax, bx);
    by = reach(ay, by);
    CellRect rect;
    rect.x0 = std::min(ax, bx);
    rect.x1 = std::max(ax, bx);
    rect.y0 = std::min(ay, by);
    rect.y1 = std::max(ay, by);
    return rect;
}

} // namespace ActionUtils
} // namespace QNL
