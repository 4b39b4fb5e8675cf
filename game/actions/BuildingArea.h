// The oriented rectangle of a building footprint: its four corners, its integer cell bounds
// (first and last column and row) and its float rectangle. Stand-in for the placement tools:
// only what the map's area removals and grid visits need.
#pragma once

#include <plat/d3dx.h>

#include <array>

namespace QNL {

class BuildingArea {
public:
    BuildingArea() = default;
    // The cells x0..x1, y0..y1 (inclusive): corners on the outer cell borders.
    static BuildingArea fromCells(int x0, int y0, int x1, int y1);
    // A footprint of width (along its x axis) by length, turned by angle radians about its
    // centre.
    static BuildingArea oriented(const D3DXVECTOR2& centre, float width, float length, float angle);

    // x0 <= p.x < x1 + 1 and y0 <= p.y < y1 + 1 over the integer cell bounds.
    bool inBounds(const D3DXVECTOR2& p) const;
    // The point lies in the quadrilateral of the corners (its edges included).
    bool containPoint(const D3DXVECTOR2& p) const;

    // In order around the footprint.
    std::array<D3DXVECTOR2, 4> corners{};
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    // First column, first row, last column, last row.
    float rectX0 = 0.0f, rectY0 = 0.0f, rectX1 = -1.0f, rectY1 = -1.0f;

private:
    void fitBounds();
};

} // namespace QNL
