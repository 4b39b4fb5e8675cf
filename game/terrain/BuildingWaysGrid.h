// The building ways grid ("building ways grid"): 8 x 8 cells, each holding the way-length
// records of the houses in it, and the queue of cells whose lengths must be computed again.
// The map's buildings-ways task takes one queued cell at a time and fills it.
//
// Threads: the queue is used under updateMutex by the map's steps, the buildings-ways task, the
// relocation of citizens and whoever invalidates rectangles; a cell's records are written
// only by the task that took the cell off the queue.
#pragma once

#include "game/map/HouseWaysInfo.h"
#include "game/terrain/BuildingBaseGrid.h"
#include "game/terrain/BuildingWaysCell.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>

namespace QNL {

class BuildingWaysGrid : public BuildingBaseGrid<BuildingWaysCell> {
public:
    explicit BuildingWaysGrid(const Landscape* landscape);

    // Queues every cell within r = (int)(max(pathBuildingsRadiusMax, pathBarnsRadiusMax) /
    // cell size) + 1 columns and rows of the cell, inside the grid.
    void onCellChanged(int index) override;
    bool hasUpdatingCells() const;
    // Takes the smallest queued index and gives its square (origin, origin plus the cell
    // side); an empty queue stops the program (ask hasUpdatingCells first).
    uint16_t getUpdatingCell(D3DXVECTOR2& min, D3DXVECTOR2& max);
    // Every (house id, record) of every cell in cell order; a later id replaces an earlier
    // one. The records stay the cells'.
    void collectHouseWays(std::map<uint32_t, const HouseWaysInfo*>& out) const;
    size_t queuedCount() const;

private:
    mutable std::mutex updateMutex;
    std::set<uint16_t> updateQueue;
};

} // namespace QNL
