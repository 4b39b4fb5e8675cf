#include "game/render/RadiusRing.h"

#include <algorithm>
#include <cmath>

namespace QNL {

bool buildRadiusRing(float cx, float cy, float r, int32_t n, std::vector<uint32_t>& cells) {
    cells.clear();
    // A centre or radius that is not finite marks nothing (and has no integer bounds).
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r))
        return true;
    // The candidate square clipped to 0 .. N - 2 on both ends before it becomes integers: a
    // square far off the land is empty.
    const float last = float(n - 2);
    const auto bound = [last](float v) { return static_cast<int32_t>(std::min(std::max(v, 0.0f), last)); };
    const int32_t x0 = bound(cx - r - 2.0f);
    const int32_t x1 = bound(cx + r + 2.0f);
    const int32_t y0 = bound(cy - r - 2.0f);
    const int32_t y1 = bound(cy + r + 2.0f);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (std::fabs(d - r) < 2.0f) {
                if (cells.size() + 1 >= radiusIndexCapacity)
                    return false;
                cells.push_back(static_cast<uint32_t>(x + y * n));
            }
        }
    return true;
}

} // namespace QNL
