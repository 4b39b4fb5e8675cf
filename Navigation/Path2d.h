// A polyline in map cell units: the corners of a found way and its length, computed once after
// each fill. Quad-tree paths and the agents' ways are polylines.
#pragma once

#include <plat/d3dx.h>

#include <vector>

namespace QNL {

class Path2d {
public:
    Path2d() = default;
    virtual ~Path2d() = default;

    // Empties the corners, keeping their storage; the length is computed anew.
    virtual void clear();
    // The sum of the distances between consecutive corners (0 below two corners), cached.
    float getPathLen() { return lengthValid ? length : sumPathLen(); }

    std::vector<D3DXVECTOR2> points;
    bool lengthValid = false;
    float length = 0.0f;

private:
    // Sums the corners' distances into the cache.
    float sumPathLen();
};

} // namespace QNL
