#include "Navigation/PathfindingA.h"

#include "Navigation/QuadTreeOptimized.h"

#include <engine/core/Guarded.h>

#include <algorithm>

namespace QNL {

PathfindingA::PathfindingA(int32_t width, int32_t height)
    : width(std::max(width, 0)), height(std::max(height, 0)),
      cellTypes(static_cast<size_t>(this->width) * static_cast<size_t>(this->height), cellFree) {}

uint8_t PathfindingA::getCellType(int32_t x, int32_t y) const {
    if (!inside(x, y))
        return cellFree;
    return cellTypes[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width)];
}

void PathfindingA::setCellType(int32_t x, int32_t y, uint8_t type) {
    guardedStep(QNL_HERE, "PathfindingA.setCellType", [&] {
        if (pathfinderBuildingState.load())
            QLOG_STOP << "ERROR! Pathfinder have building state";
        if (!inside(x, y))
            return;
        std::lock_guard<std::mutex> lock(mutex);
        if (!pending) {
            pendingRect = PendingRect{x, y, x, y};
            pending = true;
        } else {
            pendingRect.x0 = std::min(pendingRect.x0, x);
            pendingRect.y0 = std::min(pendingRect.y0, y);
            pendingRect.x1 = std::max(pendingRect.x1, x);
            pendingRect.y1 = std::max(pendingRect.y1, y);
        }
        cellTypes[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width)] = type;
    });
}

bool PathfindingA::getPendingRect(PendingRect& rect) const {
    std::lock_guard<std::mutex> lock(mutex);
    if (pending)
        rect = pendingRect;
    return pending;
}

bool PathfindingA::takePendingRect(PendingRect& rect) {
    std::lock_guard<std::mutex> lock(mutex);
    const bool had = pending;
    if (pending)
        rect = pendingRect;
    pending = false;
    pendingRect = PendingRect{};
    return had;
}

} // namespace QNL
