// Low-priority way searches over the map quad tree, run a slice at a time: the owner queues
// searches with addNewPath and calls update, which works through the queue in order with a
// budget of 2000 node expansions per call over all searches, leaving at most one search half
// done for the next call. All searches share the one query the manager takes from the
// process's pool for its whole life. Typical use: queue, update until idle, read each
// search's state and length, clear.
//
// Threads: no lock; one thread at a time uses a manager. Several managers may run at once on
// different threads over one tree, which must not be rebuilt meanwhile.
#pragma once

#include "Navigation/PathQuery.h"
#include "Navigation/QuadTreePathSliced.h"

#include <plat/d3dx.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace QNL {

class MapQuadTree;
class PathObject;
class PathfindingA;

class PathSlicedManager {
public:
    // Expansions one update may spend over all its searches.
    static constexpr uint32_t expansionBudget = 2000;

    // pathfinder (not owned, may be null: every search then fails) gives the quad tree.
    explicit PathSlicedManager(PathfindingA* pathfinder);
    // Deletes every search with its request and gives the query back.
    ~PathSlicedManager();
    PathSlicedManager(const PathSlicedManager&) = delete;
    PathSlicedManager& operator=(const PathSlicedManager&) = delete;

    // Queues a search from start to end that owns request (may be null); no step runs here.
    // The search stays valid until the next clear.
    QuadTreePathSliced* addNewPath(const D3DXVECTOR2& start, const D3DXVECTOR2& end, PathObject* request);
    // Starts and continues the queued searches in order within one budget; idle afterwards
    // when no search was under way.
    void update();
    // Deletes every search with its request, empties the query and makes the manager idle.
    void clear();

    PathfindingA* pathfinder;
    // In the order of addNewPath; finished searches stay until clear.
    std::vector<std::unique_ptr<QuadTreePathSliced>> searches;
    QuadTreePathQuery* query;
    // True when the last update met no search to advance and nothing was queued since.
    bool idle = true;
    // Found ways are smoothed into points when set.
    bool smoothing = false;

private:
    const MapQuadTree* quadTree() const;
    // Starts a new search; false when its points are off the tree or not connected.
    bool startSearch(const MapQuadTree* tree, QuadTreePathSliced& search);
    // Continues the running search within the call's budget.
    void continueSearch(const MapQuadTree& tree, QuadTreePathSliced& search, uint32_t& expansions);
};

} // namespace QNL
