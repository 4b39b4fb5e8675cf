// The working lists of one A* search, over the node type of its graph (a grid cell's index or
// a flat quad-tree record): an unordered open list and a closed list sorted by node, both
// allocated once at their full size and reused search after search (a search never allocates
// its own). The query pools hand a query to one search at a time. Objects come from the
// path-query pool.
//
// Threads: a query is used by the one search that holds it, without a lock; the live count is
// atomic.
#pragma once

#include <engine/core/FixedObjectPool.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace QNL {

class QuadTreeOptimized;

// Blocks of 8 KiB; holds the queries of every node type.
extern FixedObjectPool<> pathQueryPool;
// Queries alive in the process, of every node type.
extern std::atomic<int32_t> pathQueryLiveCount;

template <typename Node> class PathQuery {
public:
    QNL_POOLED_ALLOCATION(pathQueryPool)

    // One entry of the open list: the node, the one it was reached from (the start is its own
    // parent), the cost so far, the estimate to the goal and their sum.
    struct OpenNode {
        Node node;
        Node parent;
        float g, h, f;
    };
    struct ClosedNode {
        Node node;
        Node parent;
        float f;
    };

    // Entries of each list; an append that reaches the count stops the program.
    static constexpr uint32_t openLimit = 26214;
    static constexpr uint32_t closedLimit = 524288;

    // Allocates both lists (left untouched until used) and logs the live count.
    PathQuery();
    ~PathQuery();
    PathQuery(const PathQuery&) = delete;
    PathQuery& operator=(const PathQuery&) = delete;

    // Appends to the open list; "clist overflow" stops the program when it is full.
    void pushOpen(const OpenNode& entry);
    // Moves the entry of the smallest f (the first of equals) out of the open list; the last
    // entry takes its slot. False when none is below the largest float.
    bool popBestOpen(OpenNode& out);
    // The open entry of the node, or null (a linear scan).
    OpenNode* findOpen(Node node);
    // Sorted insert; "clist overflow" stops the program when the list is full.
    void insertClosed(Node node, Node parent, float f);
    const ClosedNode* findClosed(Node node) const;
    // The closed entry of the largest f above 0 (the first of equals); false when none.
    bool findLargestClosed(ClosedNode& out) const;
    // Both counts to 0: the query is clean for its next search.
    void reset() {
        openCount = 0;
        closedCount = 0;
    }

    uint32_t openCount = 0;
    uint32_t openCapacity = openLimit;
    std::unique_ptr<OpenNode[]> openList;
    uint32_t closedCount = 0;
    uint32_t closedCapacity = closedLimit;
    std::unique_ptr<ClosedNode[]> closedList;
};

// The queries of the path grid (cell index x + y * width) and of the flat quad tree.
using GridPathQuery = PathQuery<int32_t>;
using QuadTreePathQuery = PathQuery<const QuadTreeOptimized*>;

extern template class PathQuery<int32_t>;
extern template class PathQuery<const QuadTreeOptimized*>;

} // namespace QNL
