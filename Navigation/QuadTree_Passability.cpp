// Passability marking and node removal.
#include "Navigation/QuadTree.h"

#include "Navigation/NavigationErrorInfo.h"

#include <engine/core/Guarded.h>

namespace QNL {

bool QuadTree::setImpassable(const D3DXVECTOR2& point, bool fine, bool keep) {
    bool done = false;
    guardedStep(QNL_HERE, "QuadTree.setImpassable", [&] {
        // The rectangles are half open, so at most one child holds the point: a walk down
        // in place of the recursion.
        QuadTree* node = rect.contains(point) ? this : nullptr;
        while (node) {
            if (!node->haveChilds()) {
                if (node->island != 0)
                    recordNavigationError(0x20, node);
                if (!node->initChilds(fine)) {
                    done = true;
                    if (keep)
                        node->flags |= impassableMark;
                    else
                        node->remove(); // the node is gone from here on
                    return;
                }
            }
            node = node->childHolding(point);
        }
    });
    return done;
}

bool QuadTree::restorePassability(const D3DXVECTOR2& point, bool fine) {
    bool done = false;
    guardedStep(QNL_HERE, "QuadTree.restorePassability", [&] {
        if (!rect.contains(point))
            return;
        if (!haveChilds()) {
            if (island != 0)
                recordNavigationError(0x100, this);
            if (!initChilds(fine)) {
                flags &= static_cast<uint8_t>(~impassableMark);
                done = true;
                return;
            }
        }
        for (QuadTree* child : childs)
            if (child && child->restorePassability(point, fine)) {
                done = true;
                return;
            }
    });
    return done;
}

void QuadTree::remove() {
    guardedStep(QNL_HERE, "QuadTree.remove", [&] {
        QuadTree* const up = parent;
        if (!up)
            return;
        if (up->haveChilds())
            up->removeChild(this);
        // An emptied parent goes too, up to a node that keeps a child or the root.
        if (!up->haveChilds())
            up->remove();
    });
}

void QuadTree::removeChild(QuadTree* child) {
    guardedStep(QNL_HERE, "QuadTree.removeChild", [&] {
        if (!child)
            return;
        for (int i = 0; i < 4; ++i)
            if (childs[i] == child) {
                destroyChild(i);
                return;
            }
    });
}

} // namespace QNL
