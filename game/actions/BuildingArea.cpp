#include "game/actions/BuildingArea.h"

#include <algorithm>
#include <cmath>

namespace QNL {

BuildingArea BuildingArea::fromCells(int cx0, int cy0, int cx1, int cy1) {
    BuildingArea area;
    const float left = static_cast<float>(cx0), top = static_cast<float>(cy0);
    const float right = static_cast<float>(cx1 + 1), bottom = static_cast<float>(cy1 + 1);
    area.corners = {D3DXVECTOR2(left, top), D3DXVECTOR2(right, top), D3DXVECTOR2(right, bottom),
                    D3DXVECTOR2(left, bottom)};
    area.x0 = cx0;
    area.y0 = cy0;
    area.x1 = cx1;
    area.y1 = cy1;
    area.rectX0 = left;
    area.rectY0 = top;
    area.rectX1 = static_cast<float>(cx1);
    area.rectY1 = static_cast<float>(cy1);
    return area;
}

BuildingArea BuildingArea::oriented(const D3DXVECTOR2& centre, float width, float length, float angle) {
    BuildingArea area;
    const float c = std::cos(angle), s = std::sin(angle);
    const float hw = width * 0.5f, hl = length * 0.5f;
    const float local[4][2] = {{-hw, -hl}, {hw, -hl}, {hw, hl}, {-hw, hl}};
    for (int i = 0; i < 4; ++i)
        area.corners[i] = D3DXVECTOR2(centre.x + local[i][0] * c - local[i][1] * s,
                                      centre.y + local[i][0] * s + local[i][1] * c);
    area.fitBounds();
    return area;
}

void BuildingArea::fitBounds() {
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const D3DXVECTOR2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    x0 = static_cast<int>(std::floor(minX));
    y0 = static_cast<int>(std::floor(minY));
    x1 = static_cast<int>(std::floor(maxX));
    y1 = static_cast<int>(std::floor(maxY));
    rectX0 = static_cast<float>(x0);
    rectY0 = static_cast<float>(y0);
    rectX1 = static_cast<float>(x1);
    rectY1 = static_cast<float>(y1);
}

bool BuildingArea::inBounds(const D3DXVECTOR2& p) const {
    return p.x >= static_cast<float>(x0) && p.x < static_cast<float>(x1 + 1) &&
           p.y >= static_cast<float>(y0) && p.y < static_cast<float>(y1 + 1);
}

bool BuildingArea::containPoint(const D3DXVECTOR2& p) const {
    bool negative = false, positive = false;
    for (size_t i = 0; i < corners.size(); ++i) {
        const D3DXVECTOR2& a = corners[i];
        const D3DXVECTOR2& b = corners[(i + 1) % corners.size()];
        const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        negative = negative || cross < 0.0f;
        positive = positive || cross > 0.0f;
    }
    return !(negative && positive);
}

} // namespace QNL
