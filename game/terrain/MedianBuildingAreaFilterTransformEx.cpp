#include "game/terrain/MedianBuildingAreaFilterTransformEx.h"

#include <engine/core/Log.h>

#include <cmath>

namespace QNL {

MedianBuildingAreaFilterTransformEx::MedianBuildingAreaFilterTransformEx(const BuildingArea& area,
                                                                         int32_t radius, float angle,
                                                                         const std::vector<float>& offsets)
    : MedianBuildingAreaFilterTransform(area, radius) {
    const int64_t nc = static_cast<int64_t>(area.x1) - area.x0;
    const int64_t nr = static_cast<int64_t>(area.y1) - area.y0;
    if (nc < 0 || nr < 0 || static_cast<int64_t>(offsets.size()) != nc * nr) {
        QLOG(3) << "Error: wrong terra offset";
        stopProgram();
    }
    const int32_t quarter = static_cast<int32_t>(std::lround(angle * 0.6366183f)) & 3;
    terraOffsets.resize(offsets.size());
    for (int64_t r = 0; r < nr; ++r)
        for (int64_t c = 0; c < nc; ++c) {
            int64_t from;
            switch (quarter) {
            case 1:
                from = (nc - 1 - c) * nr + r;
                break;
            case 2:
                from = (nr - 1 - r) * nc + (nc - 1 - c);
                break;
            case 3:
                from = c * nr + (nr - 1 - r);
                break;
            default:
                from = r * nc + c;
                break;
            }
            terraOffsets[static_cast<size_t>(r * nc + c)] = offsets[static_cast<size_t>(from)];
        }
}

float MedianBuildingAreaFilterTransformEx::apply(int32_t x, int32_t y, float current) {
    const float median = MedianAreaFilterTransform::apply(x, y, current);
    if (terraOffsets.empty())
        return median;
    const int64_t nc = static_cast<int64_t>(area.x1) - area.x0;
    const int64_t nr = static_cast<int64_t>(area.y1) - area.y0;
    const int64_t c = static_cast<int64_t>(x) - area.x0 - 1;
    const int64_t r = static_cast<int64_t>(area.y1) - y;
    if (c < 0 || c >= nc || r < 0 || r >= nr)
        return median;
    return median + terraOffsets[static_cast<size_t>(r * nc + c)];
}

} // namespace QNL
