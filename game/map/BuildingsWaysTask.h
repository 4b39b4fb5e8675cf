// Measures the real way lengths from the built houses of one cell of the building ways grid to
// the construction sites, work buildings and barns near them, door to door. start queues one
// sliced search per pair within a straight-line radius, update advances them a budget of node
// expansions at a time, and perform writes every found length into the cell's house records.
//
// Calling order: init, then rounds of start, update until isFinished, perform; clear (or the
// destructor) at the end. update, isFinished and perform need an initialised task.
// Threads: no lock; the callers never let two calls overlap. start reads the map's building
// list, the buildings' states, configurations, positions and doors without a lock.
#pragma once

#include <Navigation/PathObject.h>
#include <Navigation/PathSlicedManager.h>

#include <plat/d3dx.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace QNL {

class Building;
class BuildingWaysCell;
class PathfindingA;

class BuildingsWaysTask {
public:
    // The request of one search: the building the way leads to, the house it starts from and
    // whether the destination was taken as a barn. Owned by its search.
    class PathBuildingObject : public PathObject {
    public:
        PathBuildingObject(uint32_t destinationUid, uint32_t houseUid, bool isBarn)
            : destinationUid(destinationUid), houseUid(houseUid), isBarn(isBarn) {}

        uint32_t destinationUid;
        uint32_t houseUid;
        bool isBarn;
    };

    BuildingsWaysTask() = default;
    ~BuildingsWaysTask();
    BuildingsWaysTask(const BuildingsWaysTask&) = delete;
    BuildingsWaysTask& operator=(const BuildingsWaysTask&) = delete;

    // Drops the old manager with its searches, then makes one over the path finder (not
    // owned; its quad tree is searched).
    void init(PathfindingA* pathfinder);
    // Destroys the manager and its searches; nothing without one.
    void clear();
    // Stores the cell index, then queues the searches of the built houses inside [min, max]
    // (both bounds inclusive). False, queuing nothing, when the rectangle holds no house;
    // true otherwise, also when no pair was in range. Earlier searches stay queued.
    bool start(uint16_t cellIndex, const D3DXVECTOR2& min, const D3DXVECTOR2& max);
    // One slice of the queued searches.
    void update();
    // True when the last update met no running search and nothing was queued since.
    bool isFinished() const { return !manager || manager->idle; }
    // Clears the cell's house records, writes the length of every found way into it, then
    // drops the searches. Called with the grid's cell at getCellIndex once finished.
    void perform(BuildingWaysCell& cell);

    uint16_t getCellIndex() const { return cellIndex; }
    PathSlicedManager* getManager() const { return manager.get(); }
    // The searches queued since the last perform or reset.
    uint32_t getSearchCount() const { return manager ? static_cast<uint32_t>(manager->searches.size()) : 0u; }

    // The destination radii are pathBuildingsRadiusMax, and pathBarnsRadiusMax plus this.
    static constexpr float barnRadiusMargin = 15.0f;

private:
    using BuildingPointers = std::vector<const Building*>;

    // The roles of the map's buildings for one start, each list in the map's order.
    struct Roles {
        BuildingPointers sites;
        BuildingPointers workBuildings;
        BuildingPointers barns;
        BuildingPointers houses;
    };

    static void sortBuildings(const D3DXVECTOR2& min, const D3DXVECTOR2& max, Roles& roles);
    // One search from the house's door to each destination's door within the squared limit.
    void addPaths(const Building& house, const BuildingPointers& destinations, float limitSq, bool isBarn);

    std::unique_ptr<PathSlicedManager> manager;
    uint16_t cellIndex = 0;
};

} // namespace QNL
