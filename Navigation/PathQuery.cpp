#include "Navigation/PathQuery.h"

#include "Navigation/FloatLanes.h"

#include <engine/core/Log.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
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

// An f the open list never hands out (not below the largest float, or not a number) sorts last.
float openKey(float f) {
    return f < FLT_MAX ? f : std::numeric_limits<float>::infinity();
}

constexpr float noKey = std::numeric_limits<float>::infinity();

// Four keys at once.
using KeyLanes = FloatLanes;
using KeyMask = FloatLaneMask;
constexpr uint32_t keyLanes = floatLaneCount;

KeyLanes loadKeys(const float* p) {
    KeyLanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The smallest of count keys (a whole number of lanes, at least one group).
float smallestKey(const float* keys, uint32_t count) {
    KeyLanes a = loadKeys(keys);
    KeyLanes b = a;
    uint32_t i = keyLanes;
    for (; i + keyLanes < count; i += 2 * keyLanes) {
        a = smallerLanes(a, loadKeys(keys + i));
        b = smallerLanes(b, loadKeys(keys + i + keyLanes));
    }
    if (i < count)
        a = smallerLanes(a, loadKeys(keys + i));
    a = smallerLanes(a, b);
    const float low = a[0] < a[1] ? a[0] : a[1];
    const float high = a[2] < a[3] ? a[2] : a[3];
    return low < high ? low : high;
}

// The smallest of a block's count keys, as a tree of lane minima.
template <uint32_t count> float smallestBlockKey(const float* keys) {
    static_assert(count == 8 * keyLanes, "a block is eight groups");
    KeyLanes pairs[4];
    for (uint32_t i = 0; i < 4; ++i)
        pairs[i] = smallerLanes(loadKeys(keys + 8 * i), loadKeys(keys + 8 * i + keyLanes));
    const KeyLanes x = smallerLanes(smallerLanes(pairs[0], pairs[1]), smallerLanes(pairs[2], pairs[3]));
    const float low = x[0] < x[1] ? x[0] : x[1];
    const float high = x[2] < x[3] ? x[2] : x[3];
    return low < high ? low : high;
}

// The first of a block's keys equal to key, which one of them is: every lane compared, no
// early way out.
template <uint32_t count> uint32_t firstKeyInBlock(const float* keys, float key) {
    static_assert(count % keyLanes == 0 && count <= 32, "a block's lanes fit one mask word");
    const KeyLanes wanted{key, key, key, key};
    uint32_t bits = 0;
#pragma GCC unroll 8
    for (uint32_t i = 0; i < count; i += keyLanes) {
        const KeyMask equal = loadKeys(keys + i) == wanted;
#if defined(__SSE__)
        bits |= static_cast<uint32_t>(_mm_movemask_ps((__m128)equal)) << i;
#else
        for (uint32_t lane = 0; lane < keyLanes; ++lane)
            bits |= (equal[lane] ? 1u : 0u) << (i + lane);
#endif
    }
    return static_cast<uint32_t>(__builtin_ctz(bits));
}

// The first of the keys equal to key, which one of them is.
uint32_t firstKeyOf(const float* keys, float key) {
    for (uint32_t i = 0;; i += keyLanes) {
        const KeyMask equal = loadKeys(keys + i) == KeyLanes{key, key, key, key};
#if defined(__SSE__)
        const int bits = _mm_movemask_ps((__m128)equal);
        if (bits != 0)
            return i + static_cast<uint32_t>(__builtin_ctz(static_cast<unsigned>(bits)));
#else
        for (uint32_t lane = 0; lane < keyLanes; ++lane)
            if (equal[lane])
                return i + lane;
#endif
    }
}

// The first of the count smallest keys of the blocks, and that key: a plain walk over the few
// blocks of a short list, whose minima the step just wrote.
uint32_t firstSmallestBlock(const float* mins, uint32_t count, float& best) {
    if (count <= 2 * keyLanes) {
        uint32_t first = 0;
        best = mins[0];
        for (uint32_t i = 1; i < count; ++i)
            if (mins[i] < best) {
                best = mins[i];
                first = i;
            }
        return first;
    }
    best = smallestKey(mins, (count + keyLanes - 1) / keyLanes * keyLanes);
    return firstKeyOf(mins, best);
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

// Default-initialised lists: their pages are touched only as they fill. The keys start empty.
template <typename Node>
PathQuery<Node>::PathQuery()
    : openList(new OpenNode[openLimit]), closedList(new ClosedNode[closedLimit]), keys(new float[keySlots]),
      blockMin(new float[blockMinSlots]), slotIndex(new uint32_t[openLimit]), index(new IndexEntry[indexLimit]),
      buckets(new uint32_t[size_t(1) << lastBucketBits]) {
    std::fill_n(keys.get(), keySlots, noKey);
    std::fill_n(blockMin.get(), blockMinSlots, noKey);
    reset();
    const int32_t total = ++pathQueryLiveCount;
    QLOG(0) << "new PathQuery(0x" << this << ") total =" << total;
}

template <typename Node> PathQuery<Node>::~PathQuery() {
    const int32_t total = --pathQueryLiveCount;
    QLOG(0) << "delete PathQuery(0x" << this << ") total =" << total;
}

template <typename Node> void PathQuery<Node>::reset() {
    std::fill_n(keys.get(), openCount, noKey);
    std::fill_n(blockMin.get(), (openCount + keyBlock - 1) / keyBlock, noKey);
    poppedEntry = none;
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

template <typename Node> void PathQuery<Node>::rescanBlock(uint32_t block) {
    blockMin[block] = smallestBlockKey<keyBlock>(keys.get() + block * keyBlock);
}

template <typename Node> void PathQuery<Node>::setKey(uint32_t slot, float key) {
    const float before = keys[slot];
    keys[slot] = key;
    float& least = blockMin[slot / keyBlock];
    if (key < least)
        least = key;
    else if (before == least && key != before)
        rescanBlock(slot / keyBlock);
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
    setKey(slot, openKey(entry.f));
    ++openCount;
    if (openCount >= openLimit)
        QLOG_STOP << "clist overflow";
}

// The first block whose smallest key is the smallest of all, then its first slot of that key:
// the first slot of the smallest f. A block's smallest key is scanned again only when the key
// that left it may have been its only smallest one.
template <typename Node> bool PathQuery<Node>::popBestOpen(OpenNode& out) {
    if (openCount == 0)
        return false;
    float best = noKey;
    const uint32_t block = firstSmallestBlock(blockMin.get(), (openCount + keyBlock - 1) / keyBlock, best);
    if (!(best < FLT_MAX))
        return false;
    const uint32_t lane = firstKeyInBlock<keyBlock>(keys.get() + block * keyBlock, best);
    const uint32_t slot = block * keyBlock + lane;
    const uint32_t last = openCount - 1;
    const uint32_t lastBlock = last / keyBlock;
    const float moved = keys[last];
    out = openList[slot];
    poppedEntry = slotIndex[slot];
    if (index[poppedEntry].openSlot == slot)
        index[poppedEntry].openSlot = none;
    // The last slot's entry moves into the freed slot.
    if (slot != last) {
        openList[slot] = openList[last];
        slotIndex[slot] = slotIndex[last];
        IndexEntry& entry = index[slotIndex[slot]];
        if (entry.openSlot == last)
            entry.openSlot = slot;
        keys[slot] = moved;
    }
    keys[last] = noKey;
    openCount = last;
    // The popped key was its block's smallest; the moved one was the last block's.
    if (lastBlock == block || !(moved == best))
        rescanBlock(block);
    if (lastBlock != block && moved == blockMin[lastBlock])
        rescanBlock(lastBlock);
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
    setKey(slot, openKey(open.f));
}

template <typename Node> void PathQuery<Node>::insertClosed(Node node, Node parent, float f) {
    closedList[closedCount] = ClosedNode{node, parent, f};
    // A step closes the node it was handed.
    const uint32_t i = poppedEntry != none && index[poppedEntry].node == node ? poppedEntry : addIndex(node);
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
