#include "game/terrain/HeightPavementTransform.h"

#include "game/actions/ActionPavement.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/terrain/HeightMap.h"

#include <engine/core/Log.h>
#include <engine/lua/LuaMachine.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace QNL {

namespace {

// The four edge directions in the order the statuses are laid down.
constexpr int32_t pavementDirections[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};

float pavementTerrainHeight(int32_t x, int32_t y) {
    const Landscape* landscape = GameMap::getInstance()->getLandscape();
    return landscape ? landscape->getHeightMap().getHeight(static_cast<float>(x), static_cast<float>(y))
                     : -10.0f;
}

int32_t pavementScriptInt(const char* name, int32_t a, int32_t b, int32_t c, int32_t d) {
    GameMap* map = GameMap::getInstance();
    LuaMutexGuard lock(*map);
    return map
        ->luaCall(name, static_cast<int>(a), static_cast<int>(b), static_cast<int>(c), static_cast<int>(d))
        .toInt(0);
}

float pavementScriptNumber(const char* name, int32_t a, int32_t b, int32_t c, int32_t d) {
    GameMap* map = GameMap::getInstance();
    LuaMutexGuard lock(*map);
    return map
        ->luaCall(name, static_cast<int>(a), static_cast<int>(b), static_cast<int>(c), static_cast<int>(d))
        .toNumber(0.0f);
}

float pavementScriptHeight(const char* name, float x, float y) {
    GameMap* map = GameMap::getInstance();
    LuaMutexGuard lock(*map);
    return map->luaCall(name, x, y).toNumber(0.0f);
}

} // namespace

HeightPavementTransform::HeightPavementTransform(const CellRect& rect, float height, int32_t direction,
                                                 int32_t heightMode, bool forceOpen)
    : HeighTransform(rect, height, direction, false), openEdges(true), heightMode(heightMode), side(0) {
    if (rect.x1 - rect.x0 != rect.y1 - rect.y0) {
        QLOG(3) << "Error! Pavement area must be square.";
        stopProgram();
    }
    side = std::max(rect.x1 - rect.x0 + 2, 0);
    vertexStatus.assign(static_cast<size_t>(side) * static_cast<size_t>(side), statusKeep);

    const int32_t half = (rect.x1 - rect.x0 - 1) / 2;
    const int32_t cx = rect.x0 + 1 + half, cy = rect.y0 + 1 + half;
    const int32_t px = (rect.x0 + 1) / 4, py = (rect.y0 + 1) / 4;
    const float h = std::max(height, -10.0f);

    openEdges = forceOpen || heightMode != 1 || checkPavementNeighbour(px, py, h, direction);

    // The inner square.
    for (int32_t j = -(half - 1); j <= half - 1; ++j)
        for (int32_t i = -(half - 1); i <= half - 1; ++i)
            setStatus(cx + i, cy + j, openEdges ? statusPavement : statusCenter);

    const auto edgeVertex = [&](int32_t dx, int32_t dy, int32_t i, int32_t& x, int32_t& y) {
        x = cx + dx * half + i * (1 - std::abs(dx));
        y = cy + dy * half + i * (1 - std::abs(dy));
    };

    if (openEdges) {
        for (const auto& d : pavementDirections)
            for (int32_t i = -half; i <= half; ++i) {
                int32_t x, y;
                edgeVertex(d[0], d[1], i, x, y);
                if (pavementTerrainHeight(x, y) > h)
                    setStatus(x, y, statusAboveTerrain);
            }
        for (const auto& d : pavementDirections) {
            if (!GameMap::getInstance()->hasPavement(px + d[0], py + d[1]))
                continue;
            for (int32_t i = -half; i <= half; ++i) {
                int32_t x, y;
                edgeVertex(d[0], d[1], i, x, y);
                setStatus(x, y, statusKeep);
            }
        }
    }

    // The halves of each edge that the scripts open; low is toward the smaller coordinate.
    bool lowSet[4] = {false, false, false, false}, highSet[4] = {false, false, false, false};
    const int32_t shaped = openEdges ? statusPavement : statusPavementOrTerrain;
    for (int32_t e = 0; e < 4; ++e) {
        const int32_t dx = pavementDirections[e][0], dy = pavementDirections[e][1];
        const int32_t s = pavementScriptInt("getPavementEdgeStatus", px, py, dx, dy);
        lowSet[e] = (s & 1) != 0;
        highSet[e] = (s & 2) != 0;
        if (!lowSet[e] && !highSet[e])
            continue;
        for (int32_t i = 1 - half; i <= half - 1; ++i)
            if (i == 0 || (i < 0 && lowSet[e]) || (i > 0 && highSet[e])) {
                int32_t x, y;
                edgeVertex(dx, dy, i, x, y);
                setStatus(x, y, shaped);
            }
    }

    // Corners: edge (0, dy) on the side of dx and edge (dx, 0) on the side of dy both set.
    const auto edgeOf = [](int32_t dx, int32_t dy) {
        for (int32_t e = 0; e < 4; ++e)
            if (pavementDirections[e][0] == dx && pavementDirections[e][1] == dy)
                return e;
        return 0;
    };
    static const int32_t corners[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    for (const auto& corner : corners) {
        const int32_t dx = corner[0], dy = corner[1];
        const int32_t alongX = edgeOf(0, dy), alongY = edgeOf(dx, 0);
        const bool xHalf = dx > 0 ? highSet[alongX] : lowSet[alongX];
        const bool yHalf = dy > 0 ? highSet[alongY] : lowSet[alongY];
        if (!xHalf || !yHalf)
            continue;
        const float c = pavementScriptNumber("getPavementCornerHeight", px + dx, py + dy, -dx, -dy);
        if (std::fabs(h - c) <= 0.6f)
            setStatus(cx + half * dx, cy + half * dy, shaped);
    }
}

void HeightPavementTransform::setStatus(int32_t x, int32_t y, int32_t status) {
    const int32_t i = x - rect.x0, j = y - rect.y0;
    if (i < 0 || j < 0 || i >= side || j >= side)
        return;
    vertexStatus[static_cast<size_t>(i) * static_cast<size_t>(side) + static_cast<size_t>(j)] = status;
}

int32_t HeightPavementTransform::getVertexStatus(int32_t x, int32_t y) const {
    const int32_t i = x - rect.x0, j = y - rect.y0;
    if (i < 0 || j < 0 || i >= side || j >= side)
        return statusKeep;
    return vertexStatus[static_cast<size_t>(i) * static_cast<size_t>(side) + static_cast<size_t>(j)];
}

float HeightPavementTransform::apply(int32_t x, int32_t y, float current) {
    const int32_t status = getVertexStatus(x, y);
    if (status == statusAboveTerrain)
        return amount;
    if (status == statusKeep)
        return current;
    if (heightMode == 0)
        return amount;
    if (heightMode != 1)
        return current;
    float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (x == rect.x0 + 1)
        fx += 0.01f;
    if (x == rect.x1)
        fx -= 0.01f;
    if (y == rect.y0 + 1)
        fy += 0.01f;
    if (y == rect.y1)
        fy -= 0.01f;
    const char* name = status == statusPavement            ? "getPavementHeight"
                       : status == statusPavementOrTerrain ? "getPavementOrTerrainHeight"
                                                           : "getPavementOrTerrainHeightForCenter";
    const float v = pavementScriptHeight(name, fx, fy);
    return v - 0.01f - 0.05f;
}

} // namespace QNL
