// The path finder of one level. (Stand-in: the cell types of its path grid and the pending
// update rectangle that setCellType widens; the quad tree, its update job and the searches
// come with the navigation.)
//
// Threads: any thread may read a cell type without a lock; setCellType and the pending
// rectangle take the path finder's mutex. setCellType stops the program while the quad tree
// is being rebuilt (pathfinderBuildingState).
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace QNL {

class PathfindingA {
public:
    // Cell types of the path grid, one bit each.
    static constexpr uint8_t cellFree = 1;
    static constexpr uint8_t cellRoad = 2;
    static constexpr uint8_t cellStoneRoad = 4;
    static constexpr uint8_t cellRoadInConstruction = 8;
    static constexpr uint8_t cellBuilding = 16;
    static constexpr uint8_t cellBuildingState2 = 32;
    static constexpr uint8_t cellPavement = 64;

    // The inclusive cell rectangle waiting for the next update.
    struct PendingRect {
        int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    };

    // A grid of width x height cells, all free.
    PathfindingA(int32_t width, int32_t height);
    PathfindingA(const PathfindingA&) = delete;
    PathfindingA& operator=(const PathfindingA&) = delete;

    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }

    // The type of cell (x, y); 1 outside the grid.
    uint8_t getCellType(int32_t x, int32_t y) const;
    // Stores the type and widens the pending rectangle to the cell; cells outside the grid are
    // ignored. Guarded step "PathfindingA.setCellType".
    void setCellType(int32_t x, int32_t y, uint8_t type);

    // Whether a change waits for the update, and its rectangle.
    bool getPendingRect(PendingRect& rect) const;
    // The same, and clears it (the update's hand-over).
    bool takePendingRect(PendingRect& rect);

private:
    bool inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    int32_t width;
    int32_t height;
    std::vector<uint8_t> cellTypes;
    mutable std::mutex mutex;
    bool pending = false;
    PendingRect pendingRect;
};

} // namespace QNL
