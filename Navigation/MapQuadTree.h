// The navigation structure of one level: the editable quad tree of passable cells, its island
// table, the island-id counter and the link to the flat form that every search and map query
// reads. The path finder owns the one that may exist at a time (all of them would write the
// one flat buffer) and is its only writer.
//
// Threads: the update operations run inside the path finder's update only, one at a time,
// with the building state set. The queries read the flat tree from any number of threads
// without a lock; every guarded query stops the program while the building state is set.
#pragma once

#include "Navigation/IslandManager.h"
#include "Navigation/QuadRect.h"

#include <plat/d3dx.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace QNL {

template <typename Node> class PathQuery;
class QuadTree;
class QuadTreeOptimized;

// A candidate point of a smoothed way and the cell type of the leaf under it.
struct WayCandidate {
    float x, y;
    uint8_t cellType;
};

class MapQuadTree {
public:
    // Counts the existing map quad trees: only one may own the flat buffer.
    static std::atomic<int64_t> optimizedDataUsers;

    // The root over the area; stops the program when another map quad tree exists.
    explicit MapQuadTree(const QuadRect& area);
    ~MapQuadTree();
    MapQuadTree(const MapQuadTree&) = delete;
    MapQuadTree& operator=(const MapQuadTree&) = delete;

    // Rebuilds the flat tree, leaving out islands of less than minIslandArea.
    void createQuadTreeOptimized(float minIslandArea);

    // --- rectangle update ---
    void clearIslands(const QuadRect& rect, bool recordStatus);
    void resetRect(const QuadRect& rect);
    void updateRect(const QuadRect& rect);

    // --- passability and cell types ---
    void setImpassable(const D3DXVECTOR2& point, bool keep);
    void setPassability(const D3DXVECTOR2& point);
    // Marks the leaves the segment touches; bounds (may be null) grows by each.
    void setPassability(const D3DXVECTOR2& start, const D3DXVECTOR2& end, QuadRect* bounds);
    void setCellType(int32_t x, int32_t y, int32_t type, bool fine);

    // --- point queries and reachability (guarded) ---
    // The leaf of the flat tree at the point; null before the first flattening.
    const QuadTreeOptimized* findQuad(const D3DXVECTOR2& point) const;
    // The point of the record nearest to point, moved inward by inset on its edges.
    static D3DXVECTOR2 getNearestNodePoint(const QuadTreeOptimized* node, const D3DXVECTOR2& point, float inset);
    const QuadTreeOptimized* findNearestNode(float radius, const D3DXVECTOR2& point, D3DXVECTOR2* out, uint32_t mask,
                                             float inset) const;
    bool findRandomPoint(D3DXVECTOR2& out, const D3DXVECTOR2& min, const D3DXVECTOR2& max, uint32_t mask) const;
    static bool canWay(const QuadTreeOptimized* from, const QuadTreeOptimized* to);
    D3DXVECTOR2 getFleePoint(const D3DXVECTOR2& from, const D3DXVECTOR2& danger, float distance) const;
    bool isIslandMultiArea(uint16_t id);

    // --- search graph and ways ---
    // The leaf's own neighbour links and their count; null without a leaf (count untouched)
    // or without neighbours.
    static QuadTreeOptimized* const* getNeighbors(const QuadTreeOptimized* leaf, uint32_t& count);
    // 9 times the Manhattan distance (points stand for their leaves where given).
    static float heuristicWayCost(const QuadTreeOptimized* leaf, const QuadTreeOptimized* goal,
                                  const D3DXVECTOR2* leafPoint, const D3DXVECTOR2* goalPoint);
    // The distance times the factor of the entered leaf's cell type (4: 1, 2: 5, else 10).
    static float wayCost(const QuadTreeOptimized* from, const QuadTreeOptimized* to, const D3DXVECTOR2* fromPoint,
                         const D3DXVECTOR2* toPoint);
    // The way from the leaf chain (end leaf first), from the end towards the start.
    void calculationWay(const D3DXVECTOR2& start, const D3DXVECTOR2& end,
                        const std::vector<const QuadTreeOptimized*>& leaves, std::vector<D3DXVECTOR2>& way,
                        bool smooth) const;
    // The candidate points of a smoothed way: the end point, the leaf centres walked centre
    // to centre and the border points into and out of larger leaves, the start point.
    void getWayCandidates(const D3DXVECTOR2& start, const D3DXVECTOR2& end,
                          const std::vector<const QuadTreeOptimized*>& leaves, std::vector<WayCandidate>& out) const;
    // A smoothed way with a query of the pool.
    bool getWay(const D3DXVECTOR2& start, const D3DXVECTOR2& end, std::vector<D3DXVECTOR2>& way) const;
    bool getWay(PathQuery<const QuadTreeOptimized*>* query, const D3DXVECTOR2& start, const D3DXVECTOR2& end, std::vector<D3DXVECTOR2>& way,
                bool smooth, bool limitSearch, float searchRadius) const;
    D3DXVECTOR2 getRandWayPoint(const D3DXVECTOR2& centre, float radius, float minLength, float maxLength) const;

    QuadTree* root = nullptr;
    QuadTreeOptimized* optimizedRoot = nullptr;
    IslandManager islands;
    uint16_t lastIslandId = 0;
};

} // namespace QNL
