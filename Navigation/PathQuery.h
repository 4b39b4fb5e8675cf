// The working lists of one path search over the flat quad tree: an unordered open list and a
// closed list sorted by record, both allocated once at their full size and reused search after
// search (the search never allocates its own). The query pools hand a query to one search at
// a time. (The least the map quad tree's searches need: the quad-tree instance only; the two
// ends and the result are what a queued map task keeps in it for now.) Objects come from the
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

class PathQuery {
public:
    QNL_POOLED_ALLOCATION(pathQueryPool)

    // One entry of the open list: the record, the one it was reached from (the start is its
    // own parent), the cost so far, the estimate to the goal and their sum.
    struct OpenNode {
        const QuadTreeOptimized* node;
        const QuadTreeOptimized* parent;
        float g, h, f;
    };
    struct ClosedNode {
        const QuadTreeOptimized* node;
        const QuadTreeOptimized* parent;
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
    // The open entry of the record, or null (a linear scan).
    OpenNode* findOpen(const QuadTreeOptimized* node);
    // Sorted insert; "clist overflow" stops the program when the list is full.
    void insertClosed(const QuadTreeOptimized* node, const QuadTreeOptimized* parent, float f);
    const ClosedNode* findClosed(const QuadTreeOptimized* node) const;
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

    // What a queued map task keeps in its query.
    float fromX = 0.0f, fromY = 0.0f;
    float toX = 0.0f, toY = 0.0f;
    int32_t length = -1;
    bool done = false;

    // Queries alive in the process.
    static std::atomic<int32_t> liveCount;
    // Blocks of 8 KiB.
    static FixedObjectPool<> pathQueryPool;
};

} // namespace QNL
