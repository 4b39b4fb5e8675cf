#include "Navigation/PathfindingA.h"

#include "Navigation/PathfinderInfoBase.h"

#include <engine/core/Guarded.h>

#include <algorithm>

namespace QNL {

std::atomic<bool> pathfinderBuildingState{false};

PathfindingA::PathfindingA(PathfinderInfoBase* info, int32_t width, int32_t height)
    : info(info), width(std::max(width, 0)), height(std::max(height, 0)) {
    guardedStep(QNL_HERE, "PathfindingA.PathfindingA", [&] {
        const size_t cells = static_cast<size_t>(this->width) * static_cast<size_t>(this->height);
        cellTypes.assign(cells, cellFree);
        passable.assign(cells, 1);
        quadTree.reset(new MapQuadTree(
            QuadRect(0.0f, 0.0f, static_cast<float>(this->width) + 1.0f, static_cast<float>(this->height) + 1.0f)));
    });
}

PathfindingA::~PathfindingA() {
    guardedStep(QNL_HERE, "PathfindingA.~PathfindingA", [&] {
        cellTypes.clear();
        passable.clear();
        quadTree.reset();
    });
}

uint8_t PathfindingA::getCellType(int32_t x, int32_t y) const {
    return inside(x, y) ? cellTypes[index(x, y)] : cellFree;
}

bool PathfindingA::isPassable(int32_t x, int32_t y) const {
    return inside(x, y) && passable[index(x, y)] != 0;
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
            cellTypes[index(x, y)] = type;
    });
}

void PathfindingA::setPassability(int32_t x, int32_t y, bool isPassable) {
    guardedStep(QNL_HERE, "PathfindingA.setPassability", [&] {
        QNL_CHECK_BUILDING_STATE();
        saveUpdatingZone(x, y);
        if (inside(x, y))
            passable[index(x, y)] = isPassable ? 1 : 0;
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
    guardedStep(QNL_HERE, "PathfindingA.build", [&] { update(); });
}

bool PathfindingA::update() {
    return false;
}

} // namespace QNL
