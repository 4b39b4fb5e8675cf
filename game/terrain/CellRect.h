// A rectangle of path-grid cells: first and last column and row, both included.
#pragma once

#include <cstdint>

namespace QNL {

struct CellRect {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;

    // Edges included.
    bool isIntersected(const CellRect& other) const {
        return x0 <= other.x1 && other.x0 <= x1 && y0 <= other.y1 && other.y0 <= y1;
    }
};

} // namespace QNL
