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
#include <utility>
#include <vector>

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

// Regions are the 4-connected sets of passable cells still unlabelled. Their ids follow the
// order in which a column-by-column scan (x outer, y inner) meets each set first; the sets
// themselves are joined in one row-by-row pass, which reads the array in memory order.
void MapGrid::build() {
    guardedStep(QNL_HERE, "MapGrid.build", [&] {
        const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
        constexpr uint32_t outside = UINT32_MAX;
        // Per cell its parent in the joined sets (outside for cells that take no label); a
        // root holds the column-major position of its set's first cell.
        std::vector<uint32_t> parent(cells);
        std::vector<uint32_t> first(cells);
        const auto find = [&parent](uint32_t cell) {
            while (parent[cell] != cell) {
                parent[cell] = parent[parent[cell]];
                cell = parent[cell];
            }
            return cell;
        };
        const auto join = [&](uint32_t a, uint32_t b) {
            a = find(a);
            b = find(b);
            if (a == b)
                return;
            if (b < a)
                std::swap(a, b);
            parent[b] = a;
            first[a] = std::min(first[a], first[b]);
        };
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t cell = static_cast<uint32_t>(index(x, y));
                const MapChunk& chunk = chunks[cell];
                if (chunk.region != 0 || chunk.passable == 0) {
                    parent[cell] = outside;
                    continue;
                }
                parent[cell] = cell;
                first[cell] =
                    static_cast<uint32_t>(x) * static_cast<uint32_t>(height) + static_cast<uint32_t>(y);
                if (x > 0 && parent[cell - 1] != outside)
                    join(cell - 1, cell);
                if (y > 0 && parent[cell - static_cast<uint32_t>(width)] != outside)
                    join(cell - static_cast<uint32_t>(width), cell);
            }
        std::vector<std::pair<uint32_t, uint32_t>> roots;
        for (uint32_t cell = 0; cell < cells; ++cell)
            if (parent[cell] == cell)
                roots.emplace_back(first[cell], cell);
        std::sort(roots.begin(), roots.end());
        // Past the last id the regions share it: the id only lets a search refuse early, and
        // 0 must stay "not labelled".
        for (size_t i = 0; i < roots.size(); ++i)
            first[roots[i].second] = static_cast<uint32_t>(std::min<size_t>(i + 1, lastRegion));
        for (uint32_t cell = 0; cell < cells; ++cell)
            if (parent[cell] != outside)
                chunks[cell].region = static_cast<uint16_t>(first[find(cell)]);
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
