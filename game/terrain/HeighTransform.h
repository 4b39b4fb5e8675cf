// A height rule for the vertices of a cell rectangle: apply gives the height that a vertex
// should get from its present one. A transform never writes the height map; its caller runs
// it over the vertices of the rectangle (x0..x1 + 1, y0..y1 + 1) and carries out the changes.
//
// H(x, y) is the stored height of vertex (x, y) of the level's height map, -10 outside it.
// Ownership: made on the heap by its caller for one pass or preview and deleted through the
// base. Threads: used only by the thread that made it; it reads the height map and the path
// grid without a lock.
#pragma once

#include "game/terrain/CellRect.h"

#include <cstdint>

namespace QNL {

class HeighTransform {
public:
    HeighTransform(const CellRect& rect, float amount, int32_t direction, bool keepBuildingVertices)
        : amount(amount), rect(rect), direction(direction), keepBuildingVertices(keepBuildingVertices) {}
    virtual ~HeighTransform() = default;
    HeighTransform(const HeighTransform&) = delete;
    HeighTransform& operator=(const HeighTransform&) = delete;

    // The new height of vertex (x, y) whose present height is current (callers pass H(x, y)).
    virtual float apply(int32_t x, int32_t y, float current) = 0;
    // The vertex lies on the rectangle's outer vertex ring.
    virtual bool isOnBorder(int32_t x, int32_t y) const;
    // x0 <= x <= x1 and y0 <= y <= y1.
    virtual bool contains(int32_t x, int32_t y) const;

    // The stored height of vertex (x, y); -10 outside the map or before a level.
    static float getStoredHeight(int32_t x, int32_t y);
    // One of the four cells around vertex (x, y) is a building (16) or pavement (64) cell.
    static bool isBuildingOrPavementCell(int32_t x, int32_t y);
    // 0.1 x amount clamped to 0..1.
    static float strengthFactor(float amount);

    float amount;
    CellRect rect;
    int32_t direction;
    bool keepBuildingVertices;

protected:
    // The first step of apply for the classes that keep building vertices.
    bool keepsVertex(int32_t x, int32_t y) const {
        return keepBuildingVertices && isBuildingOrPavementCell(x, y);
    }
};

// The lowest height the clamped transforms return.
constexpr float heighTransformFloor = -10.0f;

} // namespace QNL
