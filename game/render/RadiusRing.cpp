#include "game/render/RadiusRing.h"

#include <algorithm>
#include <cmath>

namespace QNL {

bool buildRadiusRing(float cx, float cy, float r, int32_t n, std::vector<uint32_t>& cells) {
    cells.clear();
    // A centre or radius that is not finite marks nothing (and has no integer bounds).
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r))
        return true;
    const int32_t x0 = static_cast<int32_t>(std::max(cx - r - 2.0f, 0.0f));
    const int32_t x1 = static_cast<int32_t>(std::min(cx + r + 2.0f, float(n - 2)));
    const int32_t y0 = static_cast<int32_t>(std::max(cy - r - 2.0f, 0.0f));
    const int32_t y1 = static_cast<int32_t>(std::min(cy + r + 2.0f, float(n - 2)));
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
