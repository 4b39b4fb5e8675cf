#include "Navigation/PathQuery.h"

#include <engine/core/Log.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <limits>

namespace QNL {

namespace {
uint32_t pathQueryBlockSize() {
    return 8192;
}

// The index starts every search with 2^10 buckets and grows fourfold whenever it holds more
// nodes than buckets, up to 2^19.
constexpr uint32_t firstBucketBits = 10;
constexpr uint32_t lastBucketBits = 19;

// Children per heap node: a flatter heap than a binary one, its siblings side by side.
constexpr uint32_t heapArity = 4;

// An f the open list never hands out (not below the largest float, or not a number) sorts last.
float heapKey(float f) {
    return f < FLT_MAX ? f : std::numeric_limits<float>::infinity();
}
} // namespace

// Every node type's query has the same size: counts, capacities and list pointers.
static_assert(sizeof(PathQuery<int32_t>) == sizeof(PathQuery<const QuadTreeOptimized*>),
              "the path-query pool holds queries of one size");

// Each query on cache lines of its own: searches on different threads write their counts on
// every step, and packed queries would share lines.
constexpr size_t pathQueryCellAlignment = 64;
FixedObjectPool<> pathQueryPool(sizeof(PathQuery<const QuadTreeOptimized*>), pathQueryBlockSize,
                                pathQueryCellAlignment);
std::atomic<int32_t> pathQueryLiveCount{0};

// Default-initialised arrays: the pages are touched only as the lists fill.
template <typename Node>
PathQuery<Node>::PathQuery()
    : openList(new OpenNode[openLimit]), closedList(new ClosedNode[closedLimit]), heap(new HeapEntry[openLimit]),
      heapPosition(new uint32_t[openLimit]), slotIndex(new uint32_t[openLimit]), index(new IndexEntry[indexLimit]),
      buckets(new uint32_t[size_t(1) << lastBucketBits]) {
    reset();
    const int32_t total = ++pathQueryLiveCount;
    QLOG(0) << "new PathQuery(0x" << this << ") total =" << total;
}

template <typename Node> PathQuery<Node>::~PathQuery() {
    const int32_t total = --pathQueryLiveCount;
    QLOG(0) << "delete PathQuery(0x" << this << ") total =" << total;
}

template <typename Node> void PathQuery<Node>::reset() {
    openCount = 0;
    closedCount = 0;
    indexCount = 0;
    bucketBits = firstBucketBits;
    std::fill_n(buckets.get(), size_t(1) << bucketBits, none);
}

template <typename Node> uint32_t PathQuery<Node>::addIndex(Node node) {
    const uint32_t found = lookup(node);
    return found != none ? found : addNewIndex(node);
}

template <typename Node> uint32_t PathQuery<Node>::addNewIndex(Node node) {
    if (indexCount >= indexLimit)
        QLOG_STOP << "clist overflow";
    const uint32_t i = indexCount++;
    const uint32_t bucket = bucketOf(node);
    index[i] = IndexEntry{node, buckets[bucket], none, none};
    buckets[bucket] = i;
    if (indexCount > (1u << bucketBits) && bucketBits < lastBucketBits)
        growBuckets();
    return i;
}

template <typename Node> void PathQuery<Node>::growBuckets() {
    bucketBits = std::min(bucketBits + 2, lastBucketBits);
    std::fill_n(buckets.get(), size_t(1) << bucketBits, none);
    for (uint32_t i = 0; i < indexCount; ++i) {
        const uint32_t bucket = bucketOf(index[i].node);
        index[i].next = buckets[bucket];
        buckets[bucket] = i;
    }
}

// Heap order: the smaller key, then the lower slot, as the first of equals in slot order.
namespace {
template <class Entry> bool heapBefore(const Entry& a, const Entry& b) {
    return a.key < b.key || (a.key == b.key && a.slot < b.slot);
}
} // namespace

template <typename Node> void PathQuery<Node>::placeHeap(uint32_t position, const HeapEntry& entry) {
    heap[position] = entry;
    heapPosition[entry.slot] = position;
}

template <typename Node> void PathQuery<Node>::siftUp(uint32_t position) {
    const HeapEntry entry = heap[position];
    while (position > 0) {
        const uint32_t parent = (position - 1) / heapArity;
        const HeapEntry& above = heap[parent];
        if (!heapBefore(entry, above))
            break;
        placeHeap(position, above);
        position = parent;
    }
    placeHeap(position, entry);
}

template <typename Node> void PathQuery<Node>::siftDown(uint32_t position, uint32_t size) {
    const HeapEntry entry = heap[position];
    for (;;) {
        const uint32_t first = position * heapArity + 1;
        if (first >= size)
            break;
        const uint32_t end = std::min(first + heapArity, size);
        uint32_t child = first;
        for (uint32_t c = first + 1; c < end; ++c)
            if (heapBefore(heap[c], heap[child]))
                child = c;
        const HeapEntry& below = heap[child];
        if (!heapBefore(below, entry))
            break;
        placeHeap(position, below);
        position = child;
    }
    placeHeap(position, entry);
}

template <typename Node> void PathQuery<Node>::pushOpen(const OpenNode& entry) {
    pushOpenAt(entry, addIndex(entry.node));
}

template <typename Node> void PathQuery<Node>::pushOpenAt(const OpenNode& entry, uint32_t i) {
    const uint32_t slot = openCount;
    openList[slot] = entry;
    if (index[i].openSlot == none)
        index[i].openSlot = slot;
    slotIndex[slot] = i;
    heap[slot] = HeapEntry{heapKey(entry.f), slot};
    siftUp(slot);
    ++openCount;
    if (openCount >= openLimit)
        QLOG_STOP << "clist overflow";
}

template <typename Node> bool PathQuery<Node>::popBestOpen(OpenNode& out) {
    if (openCount == 0 || !(heap[0].key < FLT_MAX))
        return false;
    const uint32_t slot = heap[0].slot;
    const uint32_t last = openCount - 1;
    out = openList[slot];
    if (index[slotIndex[slot]].openSlot == slot)
        index[slotIndex[slot]].openSlot = none;
    // Off the heap.
    if (last > 0) {
        placeHeap(0, heap[last]);
        siftDown(0, last);
    }
    // The last slot's entry moves into the freed slot: its key falls with the slot number.
    if (slot != last) {
        openList[slot] = openList[last];
        slotIndex[slot] = slotIndex[last];
        IndexEntry& moved = index[slotIndex[slot]];
        if (moved.openSlot == last)
            moved.openSlot = slot;
        const uint32_t position = heapPosition[last];
        heap[position].slot = slot;
        heapPosition[slot] = position;
        siftUp(position);
    }
    openCount = last;
    return true;
}

template <typename Node> const typename PathQuery<Node>::OpenNode* PathQuery<Node>::findOpen(Node node) const {
    const uint32_t i = lookup(node);
    return i != none && index[i].openSlot != none ? &openList[index[i].openSlot] : nullptr;
}

template <typename Node> void PathQuery<Node>::openOrImprove(const OpenNode& entry, uint32_t known) {
    const uint32_t i = known != none ? known : addNewIndex(entry.node);
    if (index[i].openSlot == none) {
        pushOpenAt(entry, i);
        return;
    }
    const uint32_t slot = index[i].openSlot;
    OpenNode& open = openList[slot];
    if (!(entry.g < open.g))
        return;
    open.h = entry.h;
    open.g = entry.g;
    open.f = entry.f;
    open.parent = entry.parent;
    const uint32_t position = heapPosition[slot];
    const float before = heap[position].key;
    heap[position].key = heapKey(open.f);
    if (heap[position].key < before)
        siftUp(position);
    else
        siftDown(position, openCount);
}

template <typename Node> void PathQuery<Node>::insertClosed(Node node, Node parent, float f) {
    closedList[closedCount] = ClosedNode{node, parent, f};
    const uint32_t i = addIndex(node);
    if (index[i].closedEntry == none)
        index[i].closedEntry = closedCount;
    ++closedCount;
    if (closedCount >= closedLimit)
        QLOG_STOP << "clist overflow";
}

template <typename Node> bool PathQuery<Node>::findLargestClosed(ClosedNode& out) const {
    float largest = 0.0f;
    bool found = false;
    for (uint32_t i = 0; i < closedCount; ++i) {
        const ClosedNode& entry = closedList[i];
        if (entry.f > largest || (found && entry.f == largest && std::less<Node>()(entry.node, out.node))) {
            largest = entry.f;
            out = entry;
            found = true;
        }
    }
    return found;
}

template class PathQuery<int32_t>;
template class PathQuery<const QuadTreeOptimized*>;

} // namespace QNL
