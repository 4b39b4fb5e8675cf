#include "engine/scene/ParamCurve.h"

#include <algorithm>

namespace QNL {

ParamCurve::ParamCurve() {
    addPoint(0.0f, 0.0f, 1.0f, 1.0f);
    addPoint(1.0f, 1.0f, 1.0f, 1.0f);
}

void ParamCurve::addPoint(float x, float y, float handleIn, float handleOut) {
    points.push_back(Point{x, y, handleIn, handleOut});
    baked.clear();
}

void ParamCurve::bake() {
    std::vector<Point> sorted = points;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Point& l, const Point& r) { return l.x < r.x; });
    baked.assign(bakedSize, 0.0f);
    for (int i = 0; i < bakedSize; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(bakedSize - 1);
        if (sorted.empty())
            continue;
        // The last point at or before t and the first one after it; equal x values keep
        // the later point, so a point appended over a default one replaces it.
        size_t right = 0;
        while (right < sorted.size() && sorted[right].x <= t)
            ++right;
        if (right == 0) {
            baked[i] = sorted.front().y;
        } else if (right == sorted.size()) {
            baked[i] = sorted.back().y;
        } else {
            const Point& a = sorted[right - 1];
            const Point& b = sorted[right];
            const float span = b.x - a.x;
            baked[i] = span > 0.0f ? a.y + (b.y - a.y) * (t - a.x) / span : b.y;
        }
    }
}

float ParamCurve::evaluate(float t) const {
    t = std::clamp(t, 0.0f, 1.0f);
    if (baked.empty())
        return t;
    const float at = t * static_cast<float>(bakedSize - 1);
    const int i = std::min(static_cast<int>(at), bakedSize - 2);
    const float f = at - static_cast<float>(i);
    return baked[static_cast<size_t>(i)] + (baked[static_cast<size_t>(i) + 1] - baked[static_cast<size_t>(i)]) * f;
}

} // namespace QNL
