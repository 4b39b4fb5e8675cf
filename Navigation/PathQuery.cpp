#include "Navigation/PathQuery.h"

#include <engine/core/Log.h>

#include <cfloat>
#include <cstring>
#include <functional>

namespace QNL {

namespace {
uint32_t pathQueryBlockSize() {
    return 8192;
}

template <typename Node> bool nodeBefore(Node a, Node b) {
    return std::less<Node>()(a, b);
}
} // namespace

// Every node type's query has the same size: two counts, two capacities, two list pointers.
static_assert(sizeof(PathQuery<int32_t>) == sizeof(PathQuery<const QuadTreeOptimized*>),
              "the path-query pool holds queries of one size");

FixedObjectPool<> pathQueryPool(sizeof(PathQuery<const QuadTreeOptimized*>), pathQueryBlockSize);
std::atomic<int32_t> pathQueryLiveCount{0};

// Default-initialised arrays: the pages are touched only as the lists fill.
template <typename Node>
PathQuery<Node>::PathQuery() : openList(new OpenNode[openLimit]), closedList(new ClosedNode[closedLimit]) {
    const int32_t total = ++pathQueryLiveCount;
    QLOG(0) << "new PathQuery(0x" << this << ") total =" << total;
}

template <typename Node> PathQuery<Node>::~PathQuery() {
    const int32_t total = --pathQueryLiveCount;
    QLOG(0) << "delete PathQuery(0x" << this << ") total =" << total;
}

template <typename Node> void PathQuery<Node>::pushOpen(const OpenNode& entry) {
    openList[openCount] = entry;
    ++openCount;
    if (openCount >= openLimit)
        QLOG_STOP << "clist overflow";
}

template <typename Node> bool PathQuery<Node>::popBestOpen(OpenNode& out) {
    float best = FLT_MAX;
    uint32_t chosen = openCount;
    for (uint32_t i = 0; i < openCount; ++i)
        if (openList[i].f < best) {
            best = openList[i].f;
            chosen = i;
        }
    if (chosen == openCount)
        return false;
    out = openList[chosen];
    openList[chosen] = openList[openCount - 1];
    --openCount;
    return true;
}

template <typename Node> typename PathQuery<Node>::OpenNode* PathQuery<Node>::findOpen(Node node) {
    for (uint32_t i = 0; i < openCount; ++i)
        if (openList[i].node == node)
            return &openList[i];
    return nullptr;
}

template <typename Node> void PathQuery<Node>::insertClosed(Node node, Node parent, float f) {
    // The first entry after node.
    uint32_t lo = 0, hi = closedCount;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (nodeBefore(node, closedList[mid].node))
            hi = mid;
        else
            lo = mid + 1;
    }
    if (lo < closedCount)
        std::memmove(&closedList[lo + 1], &closedList[lo], (closedCount - lo) * sizeof(ClosedNode));
    closedList[lo] = ClosedNode{node, parent, f};
    ++closedCount;
    if (closedCount >= closedLimit)
        QLOG_STOP << "clist overflow";
}

template <typename Node> const typename PathQuery<Node>::ClosedNode* PathQuery<Node>::findClosed(Node node) const {
    uint32_t lo = 0, hi = closedCount;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (nodeBefore(closedList[mid].node, node))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < closedCount && closedList[lo].node == node ? &closedList[lo] : nullptr;
}

template <typename Node> bool PathQuery<Node>::findLargestClosed(ClosedNode& out) const {
    float largest = 0.0f;
    bool found = false;
    for (uint32_t i = 0; i < closedCount; ++i)
        if (closedList[i].f > largest) {
            largest = closedList[i].f;
            out = closedList[i];
            found = true;
        }
    return found;
}

template class PathQuery<int32_t>;
template class PathQuery<const QuadTreeOptimized*>;

} // namespace QNL
