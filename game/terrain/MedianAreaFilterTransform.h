// The sizable buildings' terrain: every vertex asked about takes the median of the stored
// heights of the contained vertices within radius of it. Each vertex's median is computed once
// and kept for the life of the transform, whatever current height it is later asked with.
#pragma once

#include "game/terrain/HeighTransform.h"

#include <map>
#include <utility>

namespace QNL {

class MedianAreaFilterTransform : public HeighTransform {
public:
    MedianAreaFilterTransform(const CellRect& rect, int32_t radius)
        : HeighTransform(rect, 1.0f, 0, false), radius(radius) {}
    // The median; current when no position of the window is contained.
    float apply(int32_t x, int32_t y, float current) override;

    int32_t radius;
    std::map<std::pair<int32_t, int32_t>, float> medianCache;
};

} // namespace QNL
