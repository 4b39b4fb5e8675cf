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

bool recordBefore(const QuadTreeOptimized* a, const QuadTreeOptimized* b) {
    return std::less<const QuadTreeOptimized*>()(a, b);
}
} // namespace

FixedObjectPool<> PathQuery::pathQueryPool(sizeof(PathQuery), pathQueryBlockSize);
std::atomic<int32_t> PathQuery::liveCount{0};

// Default-initialised arrays: the pages are touched only as the lists fill.
PathQuery::PathQuery() : openList(new OpenNode[openLimit]), closedList(new ClosedNode[closedLimit]) {
    const int32_t total = ++liveCount;
    QLOG(0) << "new PathQuery(0x" << this << ") total =" << total;
}

PathQuery::~PathQuery() {
    const int32_t total = --liveCount;
    QLOG(0) << "delete PathQuery(0x" << this << ") total =" << total;
}

void PathQuery::pushOpen(const OpenNode& entry) {
    openList[openCount] = entry;
    ++openCount;
    if (openCount >= openLimit)
        QLOG_STOP << "clist overflow";
}

bool PathQuery::popBestOpen(OpenNode& out) {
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

PathQuery::OpenNode* PathQuery::findOpen(const QuadTreeOptimized* node) {
    for (uint32_t i = 0; i < openCount; ++i)
        if (openList[i].node == node)
            return &openList[i];
    return nullptr;
}

void PathQuery::insertClosed(const QuadTreeOptimized* node, const QuadTreeOptimized* parent, float f) {
    // The first entry after node.
    uint32_t lo = 0, hi = closedCount;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (recordBefore(node, closedList[mid].node))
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

const PathQuery::ClosedNode* PathQuery::findClosed(const QuadTreeOptimized* node) const {
    uint32_t lo = 0, hi = closedCount;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (recordBefore(closedList[mid].node, node))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < closedCount && closedList[lo].node == node ? &closedList[lo] : nullptr;
}

bool PathQuery::findLargestClosed(ClosedNode& out) const {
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

} // namespace QNL
