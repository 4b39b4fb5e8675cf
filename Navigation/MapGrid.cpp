#include "Navigation/MapGrid.h"

#include "Navigation/AStar.h"
#include "Navigation/PathfindingA.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <map>
#include <new>

namespace QNL {

MapGrid::MapGrid(int32_t width, int32_t height) : width(std::max(width, 0)), height(std::max(height, 0)) {
    guardedStep(QNL_HERE, "MapGrid.MapGrid", [&] {
        const size_t cells = static_cast<size_t>(this->width) * static_cast<size_t>(this->height);
        chunks.reset(new (std::nothrow) MapChunk[cells]);
        if (!chunks)
            QLOG_STOP << "ERROR! Can't create MapChunk array";
    });
}

MapGrid::~MapGrid() {
    guardedStep(QNL_HERE, "MapGrid.~MapGrid", [&] { chunks.reset(); });
}

void MapGrid::build() {
    guardedStep(QNL_HERE, "MapGrid.build", [&] {
        uint32_t counter = 0;
        std::vector<int32_t> stack;
        for (int32_t x = 0; x < width; ++x)
            for (int32_t y = 0; y < height; ++y) {
                const MapChunk& first = chunk(x, y);
                if (first.region != 0 || first.passable == 0)
                    continue;
                stack.clear();
                ++counter;
                // Past the last id the regions share it: the id only lets a search refuse
                // early, and 0 must stay "not labelled" for the flood to end.
                const uint16_t id = static_cast<uint16_t>(std::min<uint32_t>(counter, lastRegion));
                stack.push_back(static_cast<int32_t>(index(x, y)));
                while (!stack.empty()) {
                    const int32_t cell = stack.back();
                    stack.pop_back();
                    chunks[static_cast<size_t>(cell)].region = id;
                    const int32_t cx = cell % width, cy = cell / width;
                    const int32_t next[4][2] = {{cx - 1, cy}, {cx, cy - 1}, {cx, cy + 1}, {cx + 1, cy}};
                    for (const auto& n : next)
                        if (isPassable(n[0], n[1]) && chunk(n[0], n[1]).region == 0)
                            stack.push_back(static_cast<int32_t>(index(n[0], n[1])));
                }
            }
        regionsBuilt = true;
    });
}

bool MapGrid::cellOf(float value, int32_t size, int32_t& cell) {
    // Truncation toward zero: anything above -1 and below size lands inside; NaN does not.
    if (!(value > -1.0f && value < static_cast<float>(size)))
        return false;
    cell = static_cast<int32_t>(value);
    return cell >= 0 && cell < size;
}

bool MapGrid::findPath(const D3DXVECTOR2& from, const D3DXVECTOR2& to, std::vector<D3DXVECTOR2>& way) {
    int32_t sx = 0, sy = 0, gx = 0, gy = 0;
    if (!cellOf(from.x, width, sx) || !cellOf(from.y, height, sy) || !cellOf(to.x, width, gx) ||
        !cellOf(to.y, height, gy))
        return false;
    std::vector<int32_t> cells;
    GridPathQuery* query = queryManager.getQuery();
    const bool found = GridAStar::findWay(*this, *query, from, to, cells);
    queryManager.freeQuery(query);
    if (!found)
        return false;
    way.clear();
    way.reserve(cells.size());
    for (int32_t cell : cells)
        way.emplace_back(static_cast<float>(cell % width) + 0.5f, static_cast<float>(cell / width) + 0.5f);
    return true;
}

int32_t MapGrid::getNeighbors(int32_t cell, std::vector<int32_t>& out, uint32_t& count, bool orthogonalOnly) const {
    const int32_t x = cell % width, y = cell / width;
    for (int32_t dx = -1; dx <= 1; ++dx)
        for (int32_t dy = -1; dy <= 1; ++dy) {
            if (orthogonalOnly ? std::abs(dx) == std::abs(dy) : (dx == 0 && dy == 0))
                continue;
            const int32_t nx = x + dx, ny = y + dy;
            if (!isPassable(nx, ny) || !canCutCorner(nx, ny, x, y))
                continue;
            out.push_back(static_cast<int32_t>(index(nx, ny)));
        }
    count = static_cast<uint32_t>(out.size());
    return out.empty() ? -1 : out.front();
}

float MapGrid::heuristicWayCost(int32_t from, int32_t to, bool orthogonalOnly) const {
    const int32_t dx = std::abs(from % width - to % width), dy = std::abs(from / width - to / width);
    return static_cast<float>(dx + dy) * (orthogonalOnly ? 20.0f : 10.0f);
}

float MapGrid::wayCost(int32_t from, int32_t to) const {
    const int32_t a = std::abs(from % width - to % width), b = std::abs(from / width - to / width);
    const int32_t diagonal = std::min(a, b), straight = std::max(a, b) - diagonal;
    const uint8_t type = chunk(to).type;
    const bool ordinary = type == 1 || type == 2 || type == 4 || type == 8;
    const int32_t factor = ordinary ? 1 : 10;
    return static_cast<float>(factor * (10 * straight + 14 * diagonal));
}

bool MapGrid::canCutCorner(int32_t nx, int32_t ny, int32_t x, int32_t y) const {
    if (nx == x || ny == y)
        return true;
    return isPassable(nx, y) && isPassable(x, ny);
}

} // namespace QNL
