// A rectangle of path-grid cells: first and last column and row, both included.
#pragma once

#include <cstdint>

namespace QNL {

struct CellRect {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;

    // The integer cell bounds of a footprint (x0, y0, x1, y1 fields).
    template <class Area>
    static CellRect boundsOf(const Area& area) {
        CellRect rect;
        rect.x0 = area.x0;
        rect.y0 = area.y0;
        rect.x1 = area.x1;
        rect.y1 = area.y1;
        return rect;
    }

    // Edges included.
    bool isIntersected(const CellRect& other) const {
        return x0 <= other.x1 && other.x0 <= x1 && y0 <= other.y1 && other.y0 <= y1;
    }
};

} // namespace QNL
