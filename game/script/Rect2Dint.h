// An integer cell rectangle of the map; both corners belong to it, so equal corners are one cell.
#pragma once

#include "game/script/Pos2Dint.h"

#include <plat/d3dx.h>

#include <cstdint>

namespace QNL {

struct Rect2Dint {
    Rect2Dint(int32_t x1 = 0, int32_t y1 = 0, int32_t x2 = 0, int32_t y2 = 0) : pt_min(x1, y1), pt_max(x2, y2) {}
    Rect2Dint(const Pos2Dint& ptMin, const Pos2Dint& ptMax) : pt_min(ptMin), pt_max(ptMax) {}

    Rect2Dint operator+(const Pos2Dint& o) const { return Rect2Dint(pt_min + o, pt_max + o); }
    Rect2Dint operator-(const Pos2Dint& o) const { return Rect2Dint(pt_min - o, pt_max - o); }
    bool isEmpty() const { return pt_max.x < pt_min.x || pt_max.y < pt_min.y; }
    bool isInside(const Pos2Dint& p) const {
        return pt_min.x <= p.x && p.x <= pt_max.x && pt_min.y <= p.y && p.y <= pt_max.y;
    }
    bool isIntersected(const Rect2Dint& o) const {
        return pt_min.x <= o.pt_max.x && pt_min.y <= o.pt_max.y && pt_max.x >= o.pt_min.x && pt_max.y >= o.pt_min.y;
    }
    // The middle of the covered cells: half a cell past pt_min for one cell. The widths are
    // counted in 64 bits: a rectangle across the whole int range has one of 2^32 cells.
    D3DXVECTOR2 center() const {
        return D3DXVECTOR2(static_cast<float>(cells(pt_min.x, pt_max.x)) * 0.5f + static_cast<float>(pt_min.x),
                           static_cast<float>(cells(pt_min.y, pt_max.y)) * 0.5f + static_cast<float>(pt_min.y));
    }

    Pos2Dint pt_min;
    Pos2Dint pt_max;

private:
    static int64_t cells(int32_t from, int32_t to) { return static_cast<int64_t>(to) - from + 1; }
};

} // namespace QNL
