// The path finder's cell grid: per cell its passability, its cell type and the id of its
// 4-connected region of passable cells, in one array indexed x + y * width. It is the node
// master of the grid search (neighbours, step costs, the estimate) and answers grid ways from
// cell centre to cell centre for the road tools. A cell outside the grid is never passable.
//
// Threads: the chunks take no lock; the path finder writes them and searches and building
// code read them, never while the path finder updates. findPath may run on several threads at
// once.
#pragma once

#include "Navigation/PathQueryManager.h"

#include <plat/d3dx.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace QNL {

// One cell of the grid, four bytes.
struct MapChunk {
    uint16_t region = 0;
    uint8_t passable = 1;
    uint8_t type = 1;
};

class MapGrid {
public:
    // Closed cells after which a grid search gives up.
    static constexpr uint32_t closedCellLimit = 7000;
    // The largest region id; regions met after it share it.
    static constexpr uint16_t lastRegion = 0xFFFF;

    // width x height passable cells of type 1, no regions yet.
    MapGrid(int32_t width, int32_t height);
    ~MapGrid();
    MapGrid(const MapGrid&) = delete;
    MapGrid& operator=(const MapGrid&) = delete;

    // Labels the regions of passable cells (4-connected), once per level.
    void build();

    bool isPassable(int32_t x, int32_t y) const { return inside(x, y) && chunks[index(x, y)].passable != 0; }
    bool inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    bool isRegionsBuilt() const { return regionsBuilt; }
    // The cell (x, y); inside the grid only.
    MapChunk& chunk(int32_t x, int32_t y) { return chunks[index(x, y)]; }
    const MapChunk& chunk(int32_t x, int32_t y) const { return chunks[index(x, y)]; }
    const MapChunk& chunk(int32_t cell) const { return chunks[static_cast<size_t>(cell)]; }

    // The grid way between two map points: cell centres from the goal's cell back to the
    // start's. False, way untouched, when there is none.
    bool findPath(const D3DXVECTOR2& from, const D3DXVECTOR2& to, std::vector<D3DXVECTOR2>& way);

    // The search's view of the grid. getNeighbors appends the passable neighbours of the cell
    // (4 with orthogonalOnly, else 8 without cut corners) to out, sets count to its size and
    // returns its first element (-1 when it is empty).
    int32_t getNeighbors(int32_t cell, std::vector<int32_t>& out, uint32_t& count, bool orthogonalOnly) const;
    // Manhattan distance times 20 (orthogonalOnly) or 10.
    float heuristicWayCost(int32_t from, int32_t to, bool orthogonalOnly) const;
    // 10 per straight and 14 per diagonal step into ground and road cells, ten times that into
    // any other cell type.
    float wayCost(int32_t from, int32_t to) const;
    // A diagonal step from (x, y) to (nx, ny) needs both cells it passes between passable.
    bool canCutCorner(int32_t nx, int32_t ny, int32_t x, int32_t y) const;

private:
    size_t index(int32_t x, int32_t y) const {
        return static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width);
    }
    // The cell of a map coordinate, truncated toward zero; false outside 0..size - 1.
    static bool cellOf(float value, int32_t size, int32_t& cell);

    int32_t width;
    int32_t height;
    std::unique_ptr<MapChunk[]> chunks;
    bool regionsBuilt = false;
    // The grid searches' queries.
    PathQueryManager<int32_t> queryManager;
};

} // namespace QNL
