#include "Navigation/PathfindingA.h"

#include "Navigation/NavigationErrorInfo.h"
#include "Navigation/PathfinderInfoBase.h"
#include "Navigation/QuadTree.h"

#include <engine/core/Guarded.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace QNL {

std::atomic<bool> g_pathfinderBuildingState{false};

PathfindingA::PathfindingA(PathfinderInfoBase* info, int32_t width, int32_t height)
    : info(info), width(std::max(width, 0)), height(std::max(height, 0)) {
    guardedStep(QNL_HERE, "PathfindingA.PathfindingA", [&] {
        mapGrid.reset(new (std::nothrow) MapGrid(this->width, this->height));
        if (!mapGrid)
            QLOG_STOP << "ERROR! Can't create map grid";
        quadTree.reset(new (std::nothrow) MapQuadTree(
            QuadRect(0.0f, 0.0f, static_cast<float>(this->width) + 1.0f, static_cast<float>(this->height) + 1.0f)));
        if (!quadTree)
            QLOG_STOP << "ERROR! Can't create quad tree";
    });
}

PathfindingA::~PathfindingA() {
    guardedStep(QNL_HERE, "PathfindingA.~PathfindingA", [&] {
        mapGrid.reset();
        quadTree.reset();
    });
}

uint8_t PathfindingA::getCellType(int32_t x, int32_t y) const {
    return inside(x, y) ? mapGrid->chunk(x, y).type : cellFree;
}

bool PathfindingA::isPassable(int32_t x, int32_t y) const {
    return mapGrid->isPassable(x, y);
}

void PathfindingA::saveUpdatingZone(int32_t x, int32_t y) {
    guardedStep(QNL_HERE, "PathfindingA.saveUpdatingZone", [&] {
        std::lock_guard<std::mutex> lock(zoneMutex);
        if (!quadTree)
            return;
        if (!hasUpdatingZone) {
            hasUpdatingZone = true;
            updatingZone = UpdatingZone{x, x, y, y};
            return;
        }
        updatingZone.minX = std::min(updatingZone.minX, x);
        updatingZone.maxX = std::max(updatingZone.maxX, x);
        updatingZone.minY = std::min(updatingZone.minY, y);
        updatingZone.maxY = std::max(updatingZone.maxY, y);
    });
}

void PathfindingA::setCellType(int32_t x, int32_t y, uint8_t type) {
    guardedStep(QNL_HERE, "PathfindingA.setCellType", [&] {
        QNL_CHECK_BUILDING_STATE();
        saveUpdatingZone(x, y);
        if (inside(x, y))
            mapGrid->chunk(x, y).type = type;
    });
}

void PathfindingA::setPassability(int32_t x, int32_t y, bool isPassable) {
    guardedStep(QNL_HERE, "PathfindingA.setPassability", [&] {
        QNL_CHECK_BUILDING_STATE();
        saveUpdatingZone(x, y);
        if (inside(x, y))
            mapGrid->chunk(x, y).passable = isPassable ? 1 : 0;
    });
}

void PathfindingA::setCellType(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    guardedStep(QNL_HERE, "PathfindingA.setCellType", [&] {
        QNL_CHECK_BUILDING_STATE();
        saveUpdatingZone(x0, y0);
        saveUpdatingZone(x1, y1);
    });
}

bool PathfindingA::getUpdatingZone(UpdatingZone& zone) const {
    std::lock_guard<std::mutex> lock(zoneMutex);
    if (hasUpdatingZone)
        zone = updatingZone;
    return hasUpdatingZone;
}

void PathfindingA::build() {
    guardedStep(QNL_HERE, "PathfindingA.build", [&] {
        mapGrid->build();
        update();
    });
}

bool PathfindingA::update() {
    bool applied = false;
    guardedStep(QNL_HERE, "PathfindingA.update", [&] {
        // The zone is taken and cleared under its mutex: a cell recorded once this update has
        // begun waits for the next one.
        UpdatingZone zone;
        {
            std::lock_guard<std::mutex> lock(zoneMutex);
            if (!hasUpdatingZone)
                return;
            zone = updatingZone;
            hasUpdatingZone = false;
        }
        NavigationErrorInfo& errorInfo = navigationErrorInfo;
        int32_t& status = errorInfo.updateStatus;
        MapQuadTree& tree = *quadTree;
        QuadTree* root = tree.root;
        // The whole land is one leaf (all open ground of one kind, or all blocked): splitting
        // it for the zone reaches every cell, so every cell is taken from the grid again.
        if (!root->haveChilds()) {
            zone.minX = 0;
            zone.minY = 0;
            zone.maxX = std::max(width - 1, 0);
            zone.maxY = std::max(height - 1, 0);
        }

        g_pathfinderBuildingState.store(true, std::memory_order_release);
        status = 1;
        // 64 bits: a zone at the ends of the int range stays as recorded.
        const int64_t x0 = int64_t{zone.minX} - zoneMargin, x1 = int64_t{zone.maxX} + zoneMargin;
        const int64_t y0 = int64_t{zone.minY} - zoneMargin, y1 = int64_t{zone.maxY} + zoneMargin;
        const QuadRect strong(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 + 1),
                              static_cast<float>(y1 + 1));
        const QuadRect inner(strong.minX + 0.1f, strong.minY + 0.1f, strong.maxX - 0.1f, strong.maxY - 0.1f);
        errorInfo.updateRects[NavigationErrorInfo::rectStrong] = strong;
        errorInfo.updateRects[NavigationErrorInfo::rectStrongL] = inner;
        QuadRect merged = strong;

        if (root->haveChilds()) {
            status = 2;
            tree.clearIslands(inner, false);
            status = 3;
            splitOutline(x0, y0, x1, y1, merged);
            status = 4;
            tree.resetRect(inner);
        }

        status = 5;
        std::set<int64_t> nearBuildings;
        markCells(x0, y0, x1, y1, nearBuildings);

        status = 6;
        for (int64_t cell : nearBuildings) {
            const D3DXVECTOR2 point = cellPoint(static_cast<int32_t>(cell % width), static_cast<int32_t>(cell / width));
            QuadTree* leaf = root->findQuad(point);
            if (!leaf)
                continue;
            merged.unite(leaf->rect);
            if (leaf->rect.width() >= 0.55f)
                leaf->setZone(point, leaf->cellType, true);
        }

        status = 7;
        std::vector<CollisionSegment> segments;
        std::vector<D3DXVECTOR2> points;
        segments.reserve(500);
        points.reserve(1000);
        if (info)
            info->getCollisionGeometry(D3DXVECTOR2(static_cast<float>(x0 - 1), static_cast<float>(y0 - 1)),
                                       D3DXVECTOR2(static_cast<float>(x1 + 2), static_cast<float>(y1 + 2)), segments,
                                       points);
        status = 8;
        for (const D3DXVECTOR2& point : points)
            tree.setPassability(point);
        status = 9;
        for (const CollisionSegment& segment : segments) {
            QuadRect bounds(std::min(segment.start.x, segment.end.x), std::min(segment.start.y, segment.end.y),
                            std::max(segment.start.x, segment.end.x), std::max(segment.start.y, segment.end.y));
            tree.setPassability(segment.start, segment.end, &bounds);
            merged.unite(bounds);
        }

        merged = QuadRect(std::floor(merged.minX), std::floor(merged.minY), std::ceil(merged.maxX),
                          std::ceil(merged.maxY));
        errorInfo.updateRects[NavigationErrorInfo::rectSmooth] = merged;
        status = 10;
        tree.clearIslands(merged, true);
        status = 11;
        tree.updateRect(merged);
        status = 12;
        tree.createQuadTreeOptimized(info ? info->islandSquareMin : defaultIslandSquareMin);
        g_pathfinderBuildingState.store(false, std::memory_order_release);

        status = 13;
        if (info)
            info->onRectChanged(D3DXVECTOR2(strong.minX, strong.minY), D3DXVECTOR2(strong.maxX, strong.maxY));
        status = 14;
        applied = true;
    });
    return applied;
}

D3DXVECTOR2 PathfindingA::cellPoint(int32_t x, int32_t y) {
    return D3DXVECTOR2(static_cast<float>(x) + 0.1f, static_cast<float>(y) + 0.1f);
}

void PathfindingA::splitOutline(int64_t x0, int64_t y0, int64_t x1, int64_t y1, QuadRect& merged) {
    QuadTree* root = quadTree->root;
    // Ring cells beyond the tree's cells find no leaf: only those within are visited.
    const int64_t firstX = std::max<int64_t>(x0, 0), lastX = std::min<int64_t>(x1, width);
    const int64_t firstY = std::max<int64_t>(y0, 0), lastY = std::min<int64_t>(y1, height);
    const auto split = [&](int64_t x, int64_t y) {
        if (x < firstX || x > lastX)
            return;
        const D3DXVECTOR2 point = cellPoint(static_cast<int32_t>(x), static_cast<int32_t>(y));
        QuadTree* leaf = root->findQuad(point);
        if (!leaf)
            return;
        merged.unite(leaf->rect);
        // Down to the ring cell, so that no leaf crosses the border of the reset.
        if (leaf->rect.width() >= 1.1f)
            leaf->setZone(point, leaf->cellType, false);
    };
    for (int64_t y = firstY; y <= lastY; ++y) {
        if (y == y0 || y == y1) {
            for (int64_t x = firstX; x <= lastX; ++x)
                split(x, y);
            continue;
        }
        // Inner rows hold only their first and last cell of the ring.
        split(x0, y);
        if (x1 != x0)
            split(x1, y);
    }
}

void PathfindingA::markCells(int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                             std::set<int64_t>& nearBuildings) {
    MapQuadTree& tree = *quadTree;
    // Cells beyond the tree's cells change nothing in it: only those within are visited.
    const int32_t firstX = static_cast<int32_t>(std::max<int64_t>(x0, 0));
    const int32_t lastX = static_cast<int32_t>(std::min<int64_t>(x1, width));
    const int32_t firstY = static_cast<int32_t>(std::max<int64_t>(y0, 0));
    const int32_t lastY = static_cast<int32_t>(std::min<int64_t>(y1, height));
    for (int32_t y = firstY; y <= lastY; ++y)
        for (int32_t x = firstX; x <= lastX; ++x) {
            const bool in = inside(x, y);
            const uint8_t type = in ? mapGrid->chunk(x, y).type : cellFree;
            if (!in || mapGrid->chunk(x, y).passable == 0)
                tree.setImpassable(cellPoint(x, y), type != cellFree);
            if (type != cellFree)
                tree.setCellType(x, y, type, type == cellBuilding);
            if (type != cellBuilding)
                continue;
            // The free cells around a building cell are refined to half cells afterwards.
            for (int32_t j = std::max(y - fineMargin, firstY); j <= std::min(y + fineMargin, lastY); ++j)
                for (int32_t k = std::max(x - fineMargin, firstX); k <= std::min(x + fineMargin, lastX);
                     ++k) {
                    if ((k == x && j == y) || !inside(k, j) || mapGrid->chunk(k, j).type == cellBuilding)
                        continue;
                    nearBuildings.insert(static_cast<int64_t>(k) + static_cast<int64_t>(j) * width);
                }
        }
}

} // namespace QNL
