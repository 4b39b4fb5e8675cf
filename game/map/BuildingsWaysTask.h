// The path searches from the houses of one cell of the building ways grid to the buildings
// that matter to their inhabitants and to the barns, run a slice at a time by a
// PathSlicedManager over the map's path finder. (Stand-in for the map tasks: the searches run
// from building position to building position; buildings of interest are those under
// construction and the work buildings within pathBuildingsRadiusMax, and the barns within
// pathBarnsRadiusMax + 15.)
#pragma once

#include "game/terrain/BuildingWaysCell.h"

#include <Navigation/PathObject.h>
#include <Navigation/PathSlicedManager.h>

#include <plat/d3dx.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace QNL {

class PathfindingA;

class BuildingsWaysTask {
public:
    // The request of one search: the house it starts at, the building it ends at and whether
    // that building is measured as a barn. Owned by its search.
    class PathBuildingObject : public PathObject {
    public:
        PathBuildingObject(uint32_t destinationUid, uint32_t houseUid, bool isBarn)
            : destinationUid(destinationUid), houseUid(houseUid), isBarn(isBarn) {}

        uint32_t destinationUid;
        uint32_t houseUid;
        bool isBarn;
    };

    // Replaces the task's search manager with one over the path finder (not owned).
    void init(PathfindingA* pathfinder);
    // Stores the cell and queues the searches of every built house in [min, max); false,
    // queuing nothing, when the rectangle holds no built house. Without a manager it makes one
    // over the map's path finder.
    bool start(uint16_t cell, const D3DXVECTOR2& min, const D3DXVECTOR2& max);
    // One slice of the searches.
    void update();
    // The manager's idle flag (true without a manager).
    bool isFinished() const { return !manager_ || manager_->idle; }
    // Refills the cell with the records of its houses: the lengths of the found ways
    // (addHouseWay), a house without any keeping an empty record.
    void storeResult(BuildingWaysCell& cell) const;
    // Releases the manager and its searches.
    void clear() { manager_.reset(); }
    uint16_t getCell() const { return cell_; }
    PathSlicedManager* getManager() const { return manager_.get(); }
    uint32_t getSearchCount() const {
        return manager_ ? static_cast<uint32_t>(manager_->searches.size()) : 0;
    }

private:
    std::unique_ptr<PathSlicedManager> manager_;
    uint16_t cell_ = 0;
    std::vector<uint32_t> houses_;
};

} // namespace QNL
