// The rectangle update and the passability and cell types of the map quad tree. Only the
// path finder's update calls these, on one thread, with the building state set.
#include "Navigation/MapQuadTree.h"

#include "Navigation/NavigationErrorInfo.h"
#include "Navigation/QuadTree.h"

#include <engine/core/Guarded.h>
#include <engine/core/MathUtils.h>

#include <algorithm>
#include <deque>

namespace QNL {

namespace {

// Room the leaf lists take before their first search.
constexpr size_t leafListReserve = 100;

void clearIslandMark(QuadTree* node) {
    node->flags &= static_cast<uint8_t>(~QuadTree::islandMark);
}

} // namespace

void MapQuadTree::clearIslands(const QuadRect& rect, bool recordStatus) {
    guardedStep(QNL_HERE, "MapQuadTree.clearIslands", [&] {
        NavigationErrorInfo& info = navigationErrorInfo;
        info.clearIslandsStatus = false;
        std::vector<QuadTree*> leaves;
        root->findQuads(rect, leaves, QuadTree::anyCellType);
        std::vector<QuadTree*> stack;
        for (QuadTree* p : leaves) {
            if (p->island == 0)
                continue;
            if (recordStatus)
                info.clearIslandsStatus = true;
            const uint16_t seed = p->island;
            islands.removeIsland(seed);
            clearIslandMark(p);
            p->island = 0;
            if (p->haveChilds())
                recordNavigationError(0x4, p);
            // A cache may still list a node that the cell marking removed: its cell keeps
            // island 0 (or holds a fresh node), so the walk stops there.
            stack.push_back(p);
            while (!stack.empty()) {
                QuadTree* n = stack.back();
                stack.pop_back();
                for (QuadTree* m : n->neighbors) {
                    const uint16_t old = m->island;
                    clearIslandMark(m);
                    if (old == 0)
                        continue;
                    m->island = 0;
                    if (m->haveChilds())
                        recordNavigationError(0x8, m);
                    if (old != seed) {
                        recordNavigationError(0x2, m);
                        islands.removeIsland(old);
                    }
                    stack.push_back(m);
                }
            }
        }
    });
}

void MapQuadTree::resetRect(const QuadRect& rect) {
    guardedStep(QNL_HERE, "MapQuadTree.resetRect", [&] {
        // Cell bounds truncate towards zero; cells beyond the root restore nothing and are
        // left out.
        const QuadRect& land = root->rect;
        const auto bound = [](float v, float lo, float hi) {
            return static_cast<int32_t>(std::min(std::max(v, lo - 1.0f), hi + 1.0f));
        };
        const int32_t x0 = bound(rect.minX + 0.5f, land.minX, land.maxX);
        const int32_t y0 = bound(rect.minY + 0.5f, land.minY, land.maxY);
        const int32_t x1 = bound(rect.maxX - 0.5f, land.minX, land.maxX);
        const int32_t y1 = bound(rect.maxY - 0.5f, land.minY, land.maxY);
        QuadRect restored = rect;
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                root->restore(D3DXVECTOR2(static_cast<float>(x) + 0.1f, static_cast<float>(y) + 0.1f), &restored);
        if (restored.minX < rect.minX || restored.minY < rect.minY || restored.maxX > rect.maxX ||
            restored.maxY > rect.maxY)
            navigationErrorInfo.updateRects[NavigationErrorInfo::rectRestore] = restored;

        std::vector<QuadTree*> leaves;
        leaves.reserve(leafListReserve);
        root->findQuads(rect, leaves, QuadTree::anyCellType);
        for (QuadTree* leaf : leaves)
            leaf->reset();
    });
}

void MapQuadTree::updateRect(const QuadRect& rect) {
    guardedStep(QNL_HERE, "MapQuadTree.updateRect", [&] {
        int32_t& status = navigationErrorInfo.updateStatus;
        QuadRect area = rect;

        status = 100;
        guardedStep(QNL_HERE, "MapQuadTree.updateRect(merge)", [&] { root->merge(&area, &islands); });

        std::vector<QuadTree*> inside;
        if (inside.capacity() < leafListReserve)
            inside.reserve(leafListReserve);
        status = 101;
        guardedStep(QNL_HERE, "MapQuadTree.updateRect(cacheNeighbors)", [&] {
            root->findQuads(area, inside, QuadTree::anyCellType);
            for (QuadTree* leaf : inside)
                leaf->cacheNeighbors(root);
        });

        status = 102;
        guardedStep(QNL_HERE, "MapQuadTree.updateRect(cacheNeighbors2)", [&] {
            std::vector<QuadTree*> outside;
            root->findQuadsAround(area, outside);
            for (QuadTree* leaf : outside)
                leaf->cacheNeighbors(root);
        });

        status = 103;
        guardedStep(QNL_HERE, "MapQuadTree.updateRect(islandsSplit)", [&] {
            std::deque<QuadTree*> stack;
            for (QuadTree* p : inside) {
                if (p->island != 0)
                    continue;
                if (++lastIslandId == 0)
                    lastIslandId = 1;
                navigationErrorInfo.lastIsland = lastIslandId;
                const uint16_t id = lastIslandId;
                status = 402;
                clearIslandMark(p);
                p->island = id;
                status = 400;
                islands.updateIsland(p);
                status = 404;
                stack.push_back(p);
                while (!stack.empty()) {
                    status = 408;
                    QuadTree* n = stack.back();
                    stack.pop_back();
                    status = 407;
                    for (QuadTree* m : n->neighbors) {
                        status = 403;
                        clearIslandMark(m);
                        if (m->island != 0)
                            continue;
                        m->island = id;
                        status = 401;
                        islands.updateIsland(m);
                        status = 405;
                        stack.push_back(m);
                        status = 406;
                    }
                }
            }
        });
    });
}

void MapQuadTree::setImpassable(const D3DXVECTOR2& point, bool keep) {
    guardedStep(QNL_HERE, "MapQuadTree.setImpassable(point)", [&] { root->setImpassable(point, false, keep); });
}

void MapQuadTree::setPassability(const D3DXVECTOR2& point) {
    guardedStep(QNL_HERE, "MapQuadTree.setPassability(point)", [&] { root->restorePassability(point, true); });
}

void MapQuadTree::setPassability(const D3DXVECTOR2& start, const D3DXVECTOR2& end, QuadRect* bounds) {
    guardedStep(QNL_HERE, "MapQuadTree.setPassability(line)", [&] {
        const QuadRect box(std::min(start.x, end.x), std::min(start.y, end.y), std::max(start.x, end.x),
                           std::max(start.y, end.y));
        std::vector<QuadTree*> leaves;
        root->findQuads(box, leaves, QuadTree::anyCellType);
        for (QuadTree* leaf : leaves) {
            if (leaf->flags & QuadTree::impassableMark)
                continue;
            const QuadRect& r = leaf->rect;
            const bool hit = r.contains(start) || r.contains(end) ||
                             segmentIntersectsRect(start, end, r.minX, r.minY, r.maxX, r.maxY);
            if (!hit)
                continue;
            leaf->flags |= QuadTree::impassableMark;
            if (bounds)
                bounds->unite(r);
        }
        if (leaves.empty() && bounds)
            *bounds = box;
    });
}

void MapQuadTree::setCellType(int32_t x, int32_t y, int32_t type, bool fine) {
    guardedStep(QNL_HERE, "MapQuadTree.setCellType", [&] {
        root->setZone(D3DXVECTOR2(static_cast<float>(x) + 0.1f, static_cast<float>(y) + 0.1f),
                      static_cast<uint8_t>(type & 0xFF), fine);
    });
}

} // namespace QNL
