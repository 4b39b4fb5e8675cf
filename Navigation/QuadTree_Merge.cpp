// Merge, reset and the small-island marks.
#include "Navigation/QuadTree.h"

#include "Navigation/NavigationErrorInfo.h"

#include <engine/core/Guarded.h>

#include <vector>

namespace QNL {

void QuadTree::merge(QuadRect* grow, IslandManager* islands) {
    guardedStep(QNL_HERE, "QuadTree.merge", [&] {
        if (!haveChilds())
            return;
        // Children first: a child that collapsed counts as a leaf below.
        bool alike = true;
        uint8_t common = 0;
        for (QuadTree* child : childs) {
            if (!child)
                continue;
            child->merge(grow, islands);
            if (child->haveChilds())
                alike = false;
            else if (common == 0 && !(child->flags & impassableMark))
                common = child->cellType;
        }
        for (int i = 0; i < 4; ++i) {
            QuadTree* child = childs[i];
            if (!child)
                continue;
            if (child->flags & impassableMark) {
                navigationErrorInfo.updateStatus = 300;
                if (child->island != 0)
                    recordNavigationError(0x40, child);
                destroyChild(i);
            } else if (child->cellType != common) {
                alike = false;
            }
        }
        if (!haveChilds()) {
            // Nothing passable left: the parent drops this node in the same pass.
            flags |= impassableMark;
            return;
        }
        if (alike && common != 0 && getChildCount() == 4) {
            if (grow)
                grow->unite(rect);
            navigationErrorInfo.updateStatus = 301;
            removeChilds(false, islands);
            cellType = common;
        }
    });
}

void QuadTree::reset() {
    guardedStep(QNL_HERE, "QuadTree.reset", [&] {
        removeChilds(true, nullptr);
        island = 0;
        flags = flagBase;
        cellType = 1;
        neighbors.clear();
    });
}

void QuadTree::unmarkSmallIsland() {
    guardedStep(QNL_HERE, "QuadTree.unmarkSmallIsland", [&] {
        if (!(flags & islandMark))
            return;
        // A work list in place of the recursion: a small island may still hold many leaves.
        flags &= static_cast<uint8_t>(~islandMark);
        std::vector<QuadTree*> work{this};
        while (!work.empty()) {
            QuadTree* node = work.back();
            work.pop_back();
            for (QuadTree* neighbor : node->neighbors)
                if (neighbor->flags & islandMark) {
                    neighbor->flags &= static_cast<uint8_t>(~islandMark);
                    work.push_back(neighbor);
                }
        }
    });
}

} // namespace QNL
