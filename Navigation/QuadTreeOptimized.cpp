#include "Navigation/QuadTreeOptimized.h"

#include <engine/core/Log.h>

namespace QNL {

std::atomic<const QuadTreeOptimized*> mapOptimizedRoot{nullptr};
std::atomic<bool> pathfinderBuildingState{false};

const QuadTreeOptimized* QuadTreeOptimized::findQuad(float x, float y) const {
    if (!contains(x, y))
        return nullptr;
    const QuadTreeOptimized* node = this;
    for (;;) {
        const QuadTreeOptimized* next = nullptr;
        bool hasChildren = false;
        for (const QuadTreeOptimized* child : node->children) {
            if (!child)
                continue;
            hasChildren = true;
            if (child->contains(x, y)) {
                next = child;
                break;
            }
        }
        if (!hasChildren)
            return node;
        if (!next)
            return nullptr;
        node = next;
    }
}

const QuadTreeOptimized* QuadTreeOptimized::findQuadChecked(float x, float y) {
    if (pathfinderBuildingState.load())
        QLOG_STOP << "ERROR! Pathfinder have building state";
    const QuadTreeOptimized* root = mapOptimizedRoot.load();
    return root ? root->findQuad(x, y) : nullptr;
}

} // namespace QNL
