// Flattening: the live tree written into the flat record buffer, small islands left out.
#include "Navigation/QuadTree.h"

#include "Navigation/QuadTreeOptimized.h"

#include <engine/core/Guarded.h>

#include <new>

// The flattening's failed checks stop under the tree's source name.
#define QUADTREE_STOP ::QNL::LogLine(QuadTree::logSource, __LINE__, true).stream()

namespace QNL {

namespace {

constexpr uint32_t recordBytes = sizeof(QuadTreeOptimized);
constexpr uint32_t linkBytes = sizeof(QuadTreeOptimized*);

// Stops when the placed bytes would reach the buffer's size; tested before writing.
void checkTreeBuffer(uint32_t total, uint32_t bytes) {
    const uint64_t after = static_cast<uint64_t>(total) + bytes;
    if (after >= OptimizedTreeArena::capacity)
        QUADTREE_STOP << "ERROR! Buffer for quad tree too small, " << after << " of " << OptimizedTreeArena::capacity;
}

} // namespace

void QuadTree::markSmallIsland() {
    guardedStep(QNL_HERE, "QuadTree.markSmallIsland", [&] {
        // A work list in place of the recursion: islands can hold many thousands of leaves.
        std::vector<QuadTree*> work{this};
        while (!work.empty()) {
            QuadTree* node = work.back();
            work.pop_back();
            if (node->flags & islandMark)
                continue;
            node->flags |= islandMark;
            for (auto it = node->neighbors.rbegin(); it != node->neighbors.rend(); ++it)
                if (!((*it)->flags & islandMark))
                    work.push_back(*it);
        }
    });
}

QuadTreeOptimized* QuadTree::optimize(uint32_t& total, QuadTreeOptimized* parentRecord) {
    QuadTreeOptimized* record = nullptr;
    guardedStep(QNL_HERE, "QuadTree.optimize", [&] {
        if (!optimizedTreeArena.data())
            QUADTREE_STOP << "ERROR! Create QuadTreeOptimized failed";
        checkTreeBuffer(total, recordBytes);
        record = new (optimizedTreeArena.take(recordBytes)) QuadTreeOptimized;
        record->rect = rect;
        record->parent = parentRecord;
        record->neighborCount = 0;
        record->island = island;
        record->cellType = cellType;
        record->childSlots = 0;
        optimized = record;
        total += recordBytes;
        const bool inner = haveChilds();
        if (inner) {
            record->childSlots = 4;
            checkTreeBuffer(total, 4 * linkBytes);
            optimizedTreeArena.take(4 * linkBytes);
            total += 4 * linkBytes;
        } else {
            const uint32_t count = static_cast<uint32_t>(neighbors.size());
            record->neighborCount = static_cast<uint16_t>(count);
            checkTreeBuffer(total, count * linkBytes);
            optimizedTreeArena.take(count * linkBytes);
            total += count * linkBytes;
            QuadTreeOptimized** links = record->getCacheNeighbors();
            for (uint32_t i = 0; i < count; ++i) {
                if (neighbors[i]->flags & islandMark)
                    QUADTREE_STOP << "ERROR! Optimize failed, neighbor is SMALL";
                // The node until replacePtr turns it into its record.
                links[i] = reinterpret_cast<QuadTreeOptimized*>(neighbors[i]);
            }
        }
        if (inner) {
            for (int i = 0; i < 4; ++i) {
                record->childs()[i] = nullptr;
                QuadTree* child = childs[i];
                if (!child)
                    continue;
                if (child->flags & islandMark)
                    child->clearOptimized();
                else
                    record->childs()[i] = child->optimize(total, record);
            }
        }
    });
    return record;
}

void QuadTree::replacePtr() {
    guardedStep(QNL_HERE, "QuadTree.replacePtr", [&] {
        if (optimized && !(flags & islandMark)) {
            QuadTreeOptimized** links = optimized->getCacheNeighbors();
            for (uint32_t i = 0; i < optimized->neighborCount; ++i) {
                QuadTree* neighbor = neighbors[i];
                if (!neighbor->optimized)
                    QUADTREE_STOP << "ERROR! Replace ptr failed, neighbor is NULL: " << neighbors.size()
                              << " == " << optimized->neighborCount << ", " << (rect.maxX - rect.minX) << " == "
                              << (optimized->rect.maxX - optimized->rect.minX);
                links[i] = neighbor->optimized;
            }
        }
        for (QuadTree* child : childs)
            if (child)
                child->replacePtr();
    });
}

void QuadTree::clearOptimized() {
    guardedStep(QNL_HERE, "QuadTree.clearOptimized", [&] {
        optimized = nullptr;
        for (QuadTree* child : childs)
            if (child)
                child->clearOptimized();
    });
}

} // namespace QNL
