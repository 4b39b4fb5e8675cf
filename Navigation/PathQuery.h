// The working lists of one A* search, over the node type of its graph (a grid cell's index or
// a flat quad-tree record): the open list, an array whose slot order breaks ties between equal
// costs, with its keys (f) side by side in blocks that each know their smallest key, so that
// the first slot of the smallest f is found by a short scan; the closed list in closing order;
// and a hashed index from node to its open slot and closed entry. All are allocated once at
// their full size and reused search after search (a search never allocates its own); the
// lists' pages are touched only as a search fills them. The query pools hand a query to one
// search at a time. Objects come from the path-query pool.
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

// A node as a hash key.
inline uint64_t pathQueryKey(int32_t node) {
    return static_cast<uint32_t>(node);
}
inline uint64_t pathQueryKey(const QuadTreeOptimized* node) {
    return reinterpret_cast<uintptr_t>(node);
}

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
    // Nodes the index can hold over one search (each node opened or closed once).
    static constexpr uint32_t indexLimit = openLimit + closedLimit;

    // Allocates the lists and the index (left untouched until used) and logs the live count.
    PathQuery();
    ~PathQuery();
    PathQuery(const PathQuery&) = delete;
    PathQuery& operator=(const PathQuery&) = delete;

    // Appends to the open list; "clist overflow" stops the program when it is full. A node is
    // open at most once (openOrImprove keeps it so).
    void pushOpen(const OpenNode& entry);
    // Moves the entry of the smallest f (the first slot of equals) out of the open list; the
    // last entry takes its slot. False when none is below the largest float.
    bool popBestOpen(OpenNode& out);
    // The open entry of the node, or null.
    const OpenNode* findOpen(Node node) const;
    // Opens the node with entry's costs and parent; when it is open already, takes them only
    // for a strictly smaller g (its slot stays).
    void openOrImprove(const OpenNode& entry) { openOrImprove(entry, lookup(entry.node)); }
    // Appends to the closed list; "clist overflow" stops the program when it is full.
    void insertClosed(Node node, Node parent, float f);
    // The first closed entry of the node, or null.
    const ClosedNode* findClosed(Node node) const { return closedAt(lookup(node)); }

    // A node's entry in the index, or noEntry while the search has not met it. An entry stays
    // the node's until the reset; the calls below save the step a second lookup.
    static constexpr uint32_t noEntry = 0xFFFFFFFFu;
    uint32_t lookup(Node node) const {
        for (uint32_t i = buckets[bucketOf(node)]; i != noEntry; i = index[i].next)
            if (index[i].node == node)
                return i;
        return noEntry;
    }
    const ClosedNode* closedAt(uint32_t entry) const {
        return entry != noEntry && index[entry].closedEntry != noEntry ? &closedList[index[entry].closedEntry]
                                                                      : nullptr;
    }
    // Whether openOrImprove would take a cost so far of g for the node of this entry: true
    // unless the node is open with a g no larger.
    bool opensOrImproves(uint32_t entry, float g) const {
        return entry == noEntry || index[entry].openSlot == noEntry || g < openList[index[entry].openSlot].g;
    }
    // openOrImprove with the node's entry from lookup.
    void openOrImprove(const OpenNode& entry, uint32_t known);
    // The closed entry of the largest f above 0, the lowest node among equals (the first
    // closed of one node); false when none.
    bool findLargestClosed(ClosedNode& out) const;
    // Both lists and the index emptied: the query is clean for its next search.
    void reset();

    uint32_t openCount = 0;
    uint32_t openCapacity = openLimit;
    // In slot order: a push takes the next slot, a pop moves the last entry into the freed one.
    std::unique_ptr<OpenNode[]> openList;
    uint32_t closedCount = 0;
    uint32_t closedCapacity = closedLimit;
    // In closing order.
    std::unique_ptr<ClosedNode[]> closedList;

private:
    static constexpr uint32_t none = noEntry;

    // One node of the index: its open slot and first closed entry (none when it has not), and
    // the next node of its hash bucket.
    struct IndexEntry {
        Node node;
        uint32_t next;
        uint32_t openSlot;
        uint32_t closedEntry;
    };
    // Open slots per key block; the keys of a block are scanned at once.
    static constexpr uint32_t keyBlock = 32;
    static constexpr uint32_t keySlots = (openLimit + keyBlock - 1) / keyBlock * keyBlock;
    static constexpr uint32_t keyBlocks = keySlots / keyBlock;
    // The smallest keys of the blocks, in whole groups of a scan's width.
    static constexpr uint32_t blockMinSlots = (keyBlocks + 3) / 4 * 4;

    // Fibonacci hashing: the top bucketBits bits of the key times 2^64 / golden ratio.
    static uint64_t keyOf(Node node) { return pathQueryKey(node); }
    uint32_t bucketOf(Node node) const {
        return static_cast<uint32_t>((keyOf(node) * 0x9E3779B97F4A7C15ull) >> (64 - bucketBits));
    }
    // The node's entry, made when the search has not met it.
    uint32_t addIndex(Node node);
    uint32_t addNewIndex(Node node);
    void growBuckets();
    // Appends entry to the open list; i is its node's index entry.
    void pushOpenAt(const OpenNode& entry, uint32_t i);
    // A slot's new key, its block's smallest key kept exact.
    void setKey(uint32_t slot, float key);
    void rescanBlock(uint32_t block);

    // Each open slot's key (f, or infinity for an f the search never picks; infinity in every
    // slot from openCount on), each block's smallest key (infinity for a block of no open
    // slot), and each slot's index entry.
    std::unique_ptr<float[]> keys;
    std::unique_ptr<float[]> blockMin;
    std::unique_ptr<uint32_t[]> slotIndex;
    // The index entry of the node popBestOpen handed out last, which the step then closes.
    uint32_t poppedEntry = noEntry;
    // The index: entries in order of first sight, chained from 2^bucketBits buckets that grow
    // with the entries and shrink back at every reset.
    std::unique_ptr<IndexEntry[]> index;
    uint32_t indexCount = 0;
    uint32_t bucketBits = 0;
    std::unique_ptr<uint32_t[]> buckets;
};

// The queries of the path grid (cell index x + y * width) and of the flat quad tree.
using GridPathQuery = PathQuery<int32_t>;
using QuadTreePathQuery = PathQuery<const QuadTreeOptimized*>;

extern template class PathQuery<int32_t>;
extern template class PathQuery<const QuadTreeOptimized*>;

} // namespace QNL
