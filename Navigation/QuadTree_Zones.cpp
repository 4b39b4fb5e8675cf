// Zones and detail levels: cell types into the leaves, half cells, re-created quadrants.
#include "Navigation/QuadTree.h"

#include "Navigation/NavigationErrorInfo.h"

#include <engine/core/Guarded.h>

namespace QNL {

namespace {

// Below this width a node is one cell or less: an ordinary split is refused there.
constexpr float cellWidth = 1.1f;

} // namespace

bool QuadTree::setZone(const D3DXVECTOR2& point, uint8_t type, bool fine) {
    bool typed = false;
    guardedStep(QNL_HERE, "QuadTree.setZone", [&] {
        if (!rect.contains(point))
            return;
        const bool isCell = rect.maxX - rect.minX < cellWidth;
        if (!haveChilds()) {
            // Typed before the split, so that fine children inherit the type.
            if (isCell)
                cellType = type;
            if (island != 0)
                recordNavigationError(0x10, this);
            if (!initChilds(fine)) {
                cellType = type;
                typed = true;
                return;
            }
        }
        if (isCell && fine) {
            if (haveChilds())
                setZoneDetalization(type);
            return;
        }
        for (QuadTree* child : childs)
            if (child && child->setZone(point, type, fine)) {
                typed = true;
                return;
            }
    });
    return typed;
}

void QuadTree::setZoneDetalization(uint8_t type) {
    guardedStep(QNL_HERE, "QuadTree.setZoneDetalization", [&] {
        if (!haveChilds()) {
            cellType = type;
            if (island != 0)
                recordNavigationError(0x80, this);
            if (!initChilds(true))
                return;
        }
        for (QuadTree* child : childs)
            if (child)
                child->setZoneDetalization(type);
    });
}

bool QuadTree::restore(const D3DXVECTOR2& point, QuadRect* bounds) {
    bool reached = false;
    guardedStep(QNL_HERE, "QuadTree.restore", [&] {
        if (!rect.contains(point))
            return;
        if (rect.maxX - rect.minX < cellWidth) {
            // The cell itself: half cells go back to the pool, type and flags stay.
            removeChilds(true, nullptr);
            reached = true;
            return;
        }
        for (int i = 0; i < 4; ++i) {
            if (!childs[i]) {
                QuadRect quadrant;
                getChildRect(i, quadrant);
                if (!quadrant.contains(point))
                    continue;
                if (island != 0)
                    recordNavigationError(0x200, this);
                if (bounds)
                    bounds->unite(quadrant);
                createChild(i, 1, 0);
                neighbors.clear();
            }
            if (childs[i]->restore(point, bounds)) {
                reached = true;
                return;
            }
        }
    });
    return reached;
}

} // namespace QNL
