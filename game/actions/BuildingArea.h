// The oriented rectangle of a building footprint: four corners on the ground plane and the
// integer cell bounds around them, with the cell and point tests the placement checks ask.
#pragma once

#include <plat/d3dx.h>

#include <array>
#include <cstdint>

namespace QNL {

class BuildingArea {
public:
    BuildingArea() = default;
    // Corners 1 to 4 as scripts name them: 1 and 4 opposite, the outline going 1, 2, 4, 3;
    // a centre (x, z), a size in cells and an angle.
    BuildingArea(const D3DXVECTOR2& p1, const D3DXVECTOR2& p2, const D3DXVECTOR2& p3, const D3DXVECTOR2& p4)
        : BuildingArea(fromCorners({p1, p3, p4, p2})) {}
    BuildingArea(float x, float z, int32_t width, int32_t length, float angle)
        : BuildingArea(oriented(D3DXVECTOR2(x, z), static_cast<float>(width), static_cast<float>(length), angle)) {}
    // The axis-aligned footprint of the cells x0..x1, y0..y1 (inclusive).
    static BuildingArea fromCells(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // A footprint from its four corners in order around the quad; the cell bounds cover them
    // (first column and row: the lowest coordinate plus 0.0001, truncated toward zero), held
    // to +-2^24; a corner that is not finite gives the empty area (its corners kept as given).
    static BuildingArea fromCorners(const std::array<D3DXVECTOR2, 4>& corners);
    // A footprint of width (along its x axis) by length, turned by angle radians about its
    // centre the way a building's world matrix turns its model.
    static BuildingArea oriented(const D3DXVECTOR2& centre, float width, float length, float angle);

    // The cell's centre lies in the quad, or the cell square shrunk by 0.1 on each side
    // crosses one of the quad's edges.
    bool containCell(int32_t x, int32_t y) const;
    // A contained cell with at least one edge neighbour outside the cell bounds or not
    // contained.
    bool isEdgeCell(int32_t x, int32_t y) const;
    // The point lies in the triangle of corners 4, 2, 1 or of corners 4, 3, 1 (corner numbers
    // as in the four-corner constructor): the three side values of a triangle are all below 0
    // or none is. A point on a side is inside or not by the triangle's winding.
    bool containPoint(const D3DXVECTOR2& point) const;
    // Corner 1 to 4 in the four-corner constructor's order.
    const D3DXVECTOR2& corner(int number) const;
    // x0 <= x < x1 + 1 and y0 <= y < y1 + 1.
    bool inBounds(const D3DXVECTOR2& point) const;
    bool isEmpty() const { return empty_; }
    // The bounding box of the four corners.
    D3DXVECTOR2 getPtMin() const;
    D3DXVECTOR2 getPtMax() const;

    std::array<D3DXVECTOR2, 4> corners{};
    // First and last column and row, inclusive.
    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    // The same bounds as floats: first column, first row, last column, last row.
    float rectX0 = 0.0f, rectY0 = 0.0f, rectX1 = -1.0f, rectY1 = -1.0f;

private:
    bool empty_ = true;
    void fitRect();
};

} // namespace QNL
