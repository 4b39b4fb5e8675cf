#include "Navigation/QuadTree.h"

#include "Navigation/IslandManager.h"
#include "Navigation/NavigationErrorInfo.h"

#include <engine/core/Guarded.h>

#include <new>

namespace QNL {

namespace {

uint32_t quadTreeBlockSize() {
    return 16777216;
}

// Strips 0.1 outside a node's edges, 0.1 short of its corners.
constexpr float neighborStrip = 0.1f;

} // namespace

FixedObjectPool<NoPoolLock> QuadTree::pool(sizeof(QuadTree), quadTreeBlockSize, alignof(QuadTree));

QuadTree::QuadTree(QuadTree* parent, const QuadRect& rect, uint8_t cellType, uint16_t island)
    : parent(parent), rect(rect), island(island), cellType(cellType) {}

QuadTree::~QuadTree() {
    guardedStep(QNL_HERE, "QuadTree.~QuadTree", [&] {
        if (navigationErrorInfo.recordOnDestroy && island != 0)
            recordNavigationError(0x1, this);
        removeChilds(true, nullptr);
    });
}

void QuadTree::getChildRect(int i, QuadRect& out) const {
    guardedStep(QNL_HERE, "QuadTree.getChildRect", [&] {
        const float h = (rect.maxX - rect.minX) * 0.5f;
        switch (i) {
        case 0:
            out = QuadRect(rect.minX, rect.minY, rect.minX + h, rect.minY + h);
            break;
        case 1:
            out = QuadRect(rect.minX + h, rect.minY, rect.minX + h + h, rect.minY + h);
            break;
        case 2:
            out = QuadRect(rect.minX + h, rect.minY + h, rect.minX + h + h, rect.minY + h + h);
            break;
        case 3:
            out = QuadRect(rect.minX, rect.minY + h, rect.minX + h, rect.minY + h + h);
            break;
        default:
            break;
        }
    });
}

int QuadTree::getChildCount() const {
    int count = 0;
    guardedStep(QNL_HERE, "QuadTree.getChildCount", [&] {
        for (const QuadTree* child : childs)
            count += child ? 1 : 0;
    });
    return count;
}

bool QuadTree::initChilds(bool fine) {
    bool split = false;
    guardedStep(QNL_HERE, "QuadTree.initChilds", [&] {
        const float width = rect.maxX - rect.minX;
        if ((!fine && width < 1.1f) || (fine && width < 0.55f))
            return;
        for (int i = 0; i < 4; ++i) {
            createChild(i, cellType, island);
            if (childs[i])
                childs[i]->flags = flags;
        }
        flags = flagBase;
        cellType = 1;
        neighbors.clear();
        split = true;
    });
    return split;
}

void QuadTree::createChild(int i, uint8_t type, uint16_t id) {
    guardedStep(QNL_HERE, "QuadTree.createChild", [&] {
        if (childs[i])
            return;
        void* cell = pool.allocate();
        if (!cell)
            throw std::bad_alloc();
        QuadRect childRect;
        getChildRect(i, childRect);
        childs[i] = new (cell) QuadTree(this, childRect, type, id);
    });
}

void QuadTree::destroyChild(int i) {
    QuadTree* child = childs[i];
    child->~QuadTree();
    pool.release(child);
    childs[i] = nullptr;
}

void QuadTree::removeChilds(bool destroying, IslandManager* islands) {
    guardedStep(QNL_HERE, "QuadTree.removeChilds", [&] {
        uint16_t handedOn = 0;
        for (int i = 0; i < 4; ++i) {
            QuadTree* child = childs[i];
            if (!child)
                continue;
            if (!destroying) {
                handedOn = child->island;
                if (handedOn != 0) {
                    if (islands)
                        islands->findAndReplace(child, this);
                    child->flags &= static_cast<uint8_t>(~islandMark);
                    child->island = 0;
                }
            }
            destroyChild(i);
        }
        island = destroying ? 0 : handedOn;
    });
}

void QuadTree::cacheNeighbors(QuadTree* root) {
    guardedStep(QNL_HERE, "QuadTree.cacheNeighbors", [&] {
        if (haveChilds()) {
            for (QuadTree* child : childs)
                if (child)
                    child->cacheNeighbors(root);
            return;
        }
        neighbors.clear();
        if (neighbors.capacity() < 8)
            neighbors.reserve(8);
        findNeighbors(root, neighbors);
    });
}

void QuadTree::findQuads(const QuadRect& r, std::vector<QuadTree*>& out, uint32_t mask) {
    guardedStep(QNL_HERE, "QuadTree.findQuads", [&] {
        if (!rect.overlapsQuery(r))
            return;
        if (haveChilds()) {
            for (QuadTree* child : childs)
                if (child)
                    child->findQuads(r, out, mask);
            return;
        }
        if ((cellType & mask) != 0)
            out.push_back(this);
    });
}

QuadTree* QuadTree::findQuad(const D3DXVECTOR2& point) {
    QuadTree* found = nullptr;
    guardedStep(QNL_HERE, "QuadTree.findQuad", [&] {
        QuadTree* node = this;
        // One quadrant holds the point at each level: a loop in place of the recursion.
        while (node && node->rect.contains(point)) {
            if (!node->haveChilds()) {
                found = node;
                return;
            }
            node = node->childHolding(point);
        }
    });
    return found;
}

QuadTree* QuadTree::childHolding(const D3DXVECTOR2& point) const {
    for (QuadTree* child : childs)
        if (child && child->rect.contains(point))
            return child;
    return nullptr;
}

void QuadTree::findNeighbors(QuadTree* root, std::vector<QuadTree*>& out) {
    guardedStep(QNL_HERE, "QuadTree.findNeighbors", [&] {
        // A node outside an ancestor that holds the strips well inside meets none of them, and
        // the ancestor's walk lists the leaves in the root's order: search from the lowest. The
        // margin is far above the rounding of the child rectangles.
        const float e = neighborStrip, margin = 0.05f;
        const QuadRect around(rect.minX - e, rect.minY - e, rect.maxX + e, rect.maxY + e);
        QuadTree* from = parent;
        while (from && from != root &&
               !(from->rect.minX + margin < around.minX && around.maxX < from->rect.maxX - margin &&
                 from->rect.minY + margin < around.minY && around.maxY < from->rect.maxY - margin))
            from = from->parent;
        // Only a node under root may stand in for it.
        QuadTree* up = from;
        while (up && up != root)
            up = up->parent;
        (up ? from : root)->findQuadsAround(rect, out);
    });
}

void QuadTree::findQuadsAround(const QuadRect& r, std::vector<QuadTree*>& out) {
    const float e = neighborStrip;
    const QuadRect strips[4] = {
        QuadRect(r.minX + e, r.minY - e, r.maxX - e, r.minY - e),
        QuadRect(r.minX - e, r.minY + e, r.minX - e, r.maxY - e),
        QuadRect(r.maxX + e, r.minY + e, r.maxX + e, r.maxY - e),
        QuadRect(r.minX + e, r.maxY + e, r.maxX - e, r.maxY + e),
    };
    for (const QuadRect& strip : strips)
        findQuads(strip, out, 0xFFFFFFFFu);
}

} // namespace QNL
