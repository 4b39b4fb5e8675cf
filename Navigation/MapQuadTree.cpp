#include "Navigation/MapQuadTree.h"

#include "Navigation/NavigationErrorInfo.h"
#include "Navigation/PathfindingA.h"
#include "Navigation/QuadTree.h"
#include "Navigation/QuadTreeOptimized.h"

#include <engine/core/Guarded.h>

namespace QNL {

std::atomic<int64_t> MapQuadTree::optimizedDataUsers{0};

namespace {

void addOptimizedDataUser(int64_t delta) {
    int64_t users = MapQuadTree::optimizedDataUsers.load();
    while (!MapQuadTree::optimizedDataUsers.compare_exchange_weak(users, users + delta)) {
    }
}

} // namespace

MapQuadTree::MapQuadTree(const QuadRect& area) : root(new QuadTree(nullptr, area, 1, 0)) {
    guardedStep(QNL_HERE, "MapQuadTree.MapQuadTree", [&] {
        addOptimizedDataUser(1);
        if (optimizedDataUsers.load() != 1)
            QLOG_STOP << "ERROR! Can't create MapQuadTree, quad tree optimized data already used";
    });
}

MapQuadTree::~MapQuadTree() {
    guardedStep(QNL_HERE, "MapQuadTree.~MapQuadTree", [&] {
        addOptimizedDataUser(-1);
        navigationErrorInfo.recordOnDestroy = false;
        delete root;
        root = nullptr;
        navigationErrorInfo.recordOnDestroy = true;
    });
}

void MapQuadTree::createQuadTreeOptimized(float minIslandArea) {
    guardedStep(QNL_HERE, "MapQuadTree.createQuadTreeOptimized", [&] {
        int32_t& status = navigationErrorInfo.updateStatus;
        status = 200;
        for (auto& entry : islands.getIslands()) {
            status = 500;
            if (!(entry.second.area < minIslandArea))
                continue;
            status = 501;
            if (entry.second.node) {
                status = 502;
                entry.second.node->markSmallIsland();
            }
        }
        optimizedTreeArena.reset();
        optimizedRoot = reinterpret_cast<QuadTreeOptimized*>(optimizedTreeArena.data());
        status = 201;
        uint32_t total = 0;
        root->optimize(total, nullptr);
        status = 202;
        root->replacePtr();
        status = 203;
        for (auto& entry : islands.getIslands())
            if (entry.second.node)
                entry.second.node->unmarkSmallIsland();
    });
}

const QuadTreeOptimized* MapQuadTree::findQuad(const D3DXVECTOR2& point) const {
    QNL_CHECK_BUILDING_STATE_AS("MapQuadTree");
    return optimizedRoot ? optimizedRoot->findQuad(point) : nullptr;
}

} // namespace QNL
