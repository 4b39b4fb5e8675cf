// The path searches from the houses of one cell of the building ways grid to the buildings
// that matter to their inhabitants and to the barns. (Stand-in for the map tasks: the
// searches come from a PathSlicedManager; buildings of interest are those under
// construction and the work buildings within pathBuildingsRadiusMax, and the barns within
// pathBarnsRadiusMax + 15.)
#pragma once

#include "game/terrain/BuildingWaysCell.h"

#include <Navigation/PathSlicedManager.h>

#include <plat/d3dx.h>

#include <cstdint>
#include <memory>

namespace QNL {

class BuildingsWaysTask {
public:
    // Makes the task's search manager.
    void init(void* pathfinder);
    // Stores the cell and queues the searches of every built house in [min, max); false,
    // queuing nothing, when the rectangle holds no built house.
    bool start(uint16_t cell, const D3DXVECTOR2& min, const D3DXVECTOR2& max);
    // One time-sliced step of the searches.
    void update();
    // Idle while the manager's finished flag is set (or there is no manager).
    bool isFinished() const { return !manager_ || manager_->isFinished(); }
    // Refills the cell with the records of its houses: the lengths of the finished searches
    // (addHouseWay), a house without any keeping an empty record.
    void storeResult(BuildingWaysCell& cell) const;
    // Releases the manager and its searches.
    void clear() { manager_.reset(); }
    uint16_t getCell() const { return cell_; }
    PathSlicedManager* getManager() const { return manager_.get(); }
    uint32_t getSearchCount() const { return manager_ ? manager_->queuedCount() : 0; }

private:
    std::unique_ptr<PathSlicedManager> manager_;
    uint16_t cell_ = 0;
    std::vector<uint32_t> houses_;
};

} // namespace QNL
