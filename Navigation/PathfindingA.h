// The path finder of one level: its path grid (cell types and passability, width x height
// cells) and the map quad tree over (0, 0)-(width + 1, height + 1). Setters write the grid at
// once and record the cell in the updating zone; update rebuilds the tree in that zone
// widened by three cells and then the flat tree. build labels the grid's regions first.
//
// Threads: setters may come from any thread (the zone has its own mutex) but never during an
// update; update runs on one thread at a time (the frame job "PathfinderUpdate" or the level
// thread) and sets the building state, which stops every guarded query and setter.
#pragma once

#include "Navigation/MapGrid.h"
#include "Navigation/MapQuadTree.h"

#include <engine/core/Log.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace QNL {

class PathfinderInfoBase;

// Set while the path finder rebuilds the quad tree.
extern std::atomic<bool> g_pathfinderBuildingState;

// Writes "ERROR! Pathfinder have building state" under the calling file and stops the program
// while the path finder rebuilds.
#define QNL_CHECK_BUILDING_STATE() QNL_CHECK_BUILDING_STATE_AS(QNL_SOURCE_FILE)

// The same under the given source name of the log line.
#define QNL_CHECK_BUILDING_STATE_AS(source)                                                                   \
    do {                                                                                                      \
        if (::QNL::g_pathfinderBuildingState.load(std::memory_order_acquire))                                   \
            ::QNL::LogLine((source), __LINE__, true).stream() << "ERROR! Pathfinder have building state";     \
    } while (0)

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

    // The inclusive cell box recorded since the last update.
    struct UpdatingZone {
        int32_t minX = 0, maxX = -1, minY = 0, maxY = -1;
    };

    // A grid of width x height free, passable cells and its tree. info (not owned, may be
    // null) gives the settings, the collision geometry and the changed-rectangle notice.
    PathfindingA(PathfinderInfoBase* info, int32_t width, int32_t height);
    ~PathfindingA();
    PathfindingA(const PathfindingA&) = delete;
    PathfindingA& operator=(const PathfindingA&) = delete;

    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }

    // The type of cell (x, y); 1 outside the grid.
    uint8_t getCellType(int32_t x, int32_t y) const;
    // Passability of the grid's cell; false outside the grid.
    bool isPassable(int32_t x, int32_t y) const;
    // Store into the grid (cells outside are left alone) and record the cell.
    void setCellType(int32_t x, int32_t y, uint8_t type);
    void setPassability(int32_t x, int32_t y, bool passable);
    // Records the box's two corners, changing no cell: its collision geometry changed.
    void setCellType(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void saveUpdatingZone(int32_t x, int32_t y);
    // Whether a zone waits for the update, and its box.
    bool getUpdatingZone(UpdatingZone& zone) const;

    // The first build: the grid's regions, then the whole recorded grid into the tree.
    void build();
    // Applies the recorded zone to the tree; false when none was recorded.
    bool update();

    MapGrid* getMapGrid() const { return mapGrid.get(); }
    MapQuadTree* getQuadTree() const { return quadTree.get(); }
    PathfinderInfoBase* getInfo() const { return info; }

private:
    // Cells the update rebuilds around the recorded zone.
    static constexpr int32_t zoneMargin = 3;
    // Cells around a building cell that get half cells.
    static constexpr int32_t fineMargin = 3;
    // The minimum island area without settings.
    static constexpr float defaultIslandSquareMin = 100.0f;

    // The point by which the quad tree addresses cell (x, y).
    static D3DXVECTOR2 cellPoint(int32_t x, int32_t y);
    // Brings the leaves on the outline ring of the zone down to cell size; merged grows by each.
    void splitOutline(int64_t x0, int64_t y0, int64_t x1, int64_t y1, QuadRect& merged);
    // Writes the zone's cells from the grid into the tree; collects the cells near building cells.
    void markCells(int64_t x0, int64_t y0, int64_t x1, int64_t y1, std::set<int64_t>& nearBuildings);

    bool inside(int32_t x, int32_t y) const { return mapGrid->inside(x, y); }

    PathfinderInfoBase* info;
    int32_t width;
    int32_t height;
    std::unique_ptr<MapGrid> mapGrid;
    std::unique_ptr<MapQuadTree> quadTree;
    bool hasUpdatingZone = false;
    UpdatingZone updatingZone;
    mutable std::mutex zoneMutex;
};

} // namespace QNL
