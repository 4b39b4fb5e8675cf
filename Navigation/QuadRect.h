// An axis-aligned rectangle in map-cell units. Point tests are half open: (x, y) lies in it
// when minX <= x < maxX and minY <= y < maxY.
#pragma once

#include <plat/d3dx.h>

#include <algorithm>

namespace QNL {

struct QuadRect {
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;

    QuadRect() = default;
    constexpr QuadRect(float minX, float minY, float maxX, float maxY)
        : minX(minX), minY(minY), maxX(maxX), maxY(maxY) {}

    float width() const { return maxX - minX; }
    float height() const { return maxY - minY; }
    // False for a point with a NaN coordinate.
    bool contains(float x, float y) const { return minX <= x && x < maxX && minY <= y && y < maxY; }
    bool contains(const D3DXVECTOR2& p) const { return contains(p.x, p.y); }
    // The query rectangle's maximum edges count as inside, this rectangle's do not. A query
    // rectangle with a NaN edge overlaps nothing.
    bool overlapsQuery(const QuadRect& r) const {
        return minX <= r.maxX && r.minX < maxX && minY <= r.maxY && r.minY < maxY;
    }
    // Widens this rectangle to hold r as well.
    void unite(const QuadRect& r) {
        minX = std::min(minX, r.minX);
        minY = std::min(minY, r.minY);
        maxX = std::max(maxX, r.maxX);
        maxY = std::max(maxY, r.maxY);
    }
};

} // namespace QNL
