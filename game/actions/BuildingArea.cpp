#include "game/actions/BuildingArea.h"

#include <algorithm>
#include <cmath>

namespace QNL {

namespace {

constexpr float cellBorderSlack = 0.0001f;
// Cell bounds are held within this reach (far beyond any land, where floats still count
// cells exactly), so that they convert and x1 + 1 stays an int.
constexpr float cellBoundReach = 16777216.0f;

int32_t cellBound(float value) {
    return static_cast<int32_t>(std::min(std::max(value, -cellBoundReach), cellBoundReach));
}

// The side value of q against the side a-b; 0 on the side's line.
float areaSide(const D3DXVECTOR2& q, const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    return (q.x - a.x) * (b.y - a.y) - (b.x - a.x) * (q.y - a.y);
}

// The three tests "side value below 0" agree; a triangle without area (a footprint of size 0,
// corners in a line) holds no point.
bool areaInTriangle(const D3DXVECTOR2& a, const D3DXVECTOR2& b, const D3DXVECTOR2& c, const D3DXVECTOR2& q) {
    if (areaSide(c, a, b) == 0.0f)
        return false;
    const bool first = areaSide(q, a, b) < 0.0f;
    return first == (areaSide(q, b, c) < 0.0f) && first == (areaSide(q, c, a) < 0.0f);
}

// Whether the segment a-b passes through the open box (Liang-Barsky clipping).
bool areaSegmentCrossesBox(const D3DXVECTOR2& a, const D3DXVECTOR2& b, float minX, float minY, float maxX, float maxY) {
    float t0 = 0.0f, t1 = 1.0f;
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {a.x - minX, maxX - a.x, a.y - minY, maxY - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0f) {
            if (q[i] <= 0.0f)
                return false;
            continue;
        }
        const float t = q[i] / p[i];
        if (p[i] < 0.0f)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 >= t1)
            return false;
    }
    return true;
}

} // namespace

BuildingArea BuildingArea::fromCells(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const float fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
    const float fx1 = static_cast<float>(x1) + 1.0f, fy1 = static_cast<float>(y1) + 1.0f;
    BuildingArea area = fromCorners({D3DXVECTOR2(fx0, fy0), D3DXVECTOR2(fx1, fy0), D3DXVECTOR2(fx1, fy1),
                                     D3DXVECTOR2(fx0, fy1)});
    area.x0 = x0;
    area.y0 = y0;
    area.x1 = x1;
    area.y1 = y1;
    area.fitRect();
    return area;
}

BuildingArea BuildingArea::oriented(const D3DXVECTOR2& centre, float width, float length, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float hw = width * 0.5f, hl = length * 0.5f;
    const float local[4][2] = {{-hw, -hl}, {hw, -hl}, {hw, hl}, {-hw, hl}};
    std::array<D3DXVECTOR2, 4> corners;
    // The same turn as the building's world matrix: x' = x cos + z sin, z' = -x sin + z cos.
    for (int i = 0; i < 4; ++i)
        corners[i] = D3DXVECTOR2(centre.x + local[i][0] * c + local[i][1] * s,
                                 centre.y - local[i][0] * s + local[i][1] * c);
    return fromCorners(corners);
}

void BuildingArea::fitRect() {
    rectX0 = static_cast<float>(x0);
    rectY0 = static_cast<float>(y0);
    rectX1 = static_cast<float>(x1);
    rectY1 = static_cast<float>(y1);
}

BuildingArea BuildingArea::fromCorners(const std::array<D3DXVECTOR2, 4>& corners) {
    BuildingArea area;
    area.corners = corners;
    // A corner that is no number (a script's NaN or infinity) leaves the cell bounds empty; the
    // corners stay as given, so that their box is in no map either.
    for (const D3DXVECTOR2& c : corners)
        if (!std::isfinite(c.x) || !std::isfinite(c.y))
            return area;
    float minX = corners[0].x, minY = corners[0].y, maxX = minX, maxY = minY;
    for (const D3DXVECTOR2& c : corners) {
        minX = std::min(minX, c.x);
        minY = std::min(minY, c.y);
        maxX = std::max(maxX, c.x);
        maxY = std::max(maxY, c.y);
    }
    // A corner a rounding error short of a cell border does not take in the cell before it.
    area.x0 = cellBound(minX + cellBorderSlack);
    area.y0 = cellBound(minY + cellBorderSlack);
    area.x1 = cellBound(std::ceil(maxX)) - 1;
    area.y1 = cellBound(std::ceil(maxY)) - 1;
    area.empty_ = false;
    area.fitRect();
    return area;
}

bool BuildingArea::containPoint(const D3DXVECTOR2& point) const {
    if (empty_)
        return false;
    return areaInTriangle(corner(4), corner(2), corner(1), point) || areaInTriangle(corner(4), corner(3), corner(1), point);
}

const D3DXVECTOR2& BuildingArea::corner(int number) const {
    // Stored around the outline: corners 1, 3, 4, 2.
    static constexpr int slot[4] = {0, 3, 1, 2};
    return corners[static_cast<size_t>(slot[number - 1])];
}

bool BuildingArea::containCell(int32_t x, int32_t y) const {
    if (empty_)
        return false;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (containPoint(D3DXVECTOR2(fx + 0.5f, fy + 0.5f)))
        return true;
    for (size_t i = 0; i < corners.size(); ++i)
        if (areaSegmentCrossesBox(corners[i], corners[(i + 1) % corners.size()], fx + 0.1f, fy + 0.1f, fx + 0.9f,
                              fy + 0.9f))
            return true;
    return false;
}

bool BuildingArea::isEdgeCell(int32_t x, int32_t y) const {
    if (!containCell(x, y))
        return false;
    const int32_t neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (const auto& n : neighbours)
        if (n[0] < x0 || n[0] > x1 || n[1] < y0 || n[1] > y1 || !containCell(n[0], n[1]))
            return true;
    return false;
}

bool BuildingArea::inBounds(const D3DXVECTOR2& point) const {
    return point.x >= static_cast<float>(x0) && point.x < static_cast<float>(x1 + 1) &&
           point.y >= static_cast<float>(y0) && point.y < static_cast<float>(y1 + 1);
}

D3DXVECTOR2 BuildingArea::getPtMin() const {
    D3DXVECTOR2 result = corners[0];
    for (const D3DXVECTOR2& corner : corners) {
        result.x = std::min(result.x, corner.x);
        result.y = std::min(result.y, corner.y);
    }
    return result;
}

D3DXVECTOR2 BuildingArea::getPtMax() const {
    D3DXVECTOR2 result = corners[0];
    for (const D3DXVECTOR2& corner : corners) {
        result.x = std::max(result.x, corner.x);
        result.y = std::max(result.y, corner.y);
    }
    return result;
}

} // namespace QNL
