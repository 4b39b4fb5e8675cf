#include "game/terrain/MedianAreaFilterTransform.h"

#include <algorithm>
#include <vector>

namespace QNL {

float MedianAreaFilterTransform::apply(int32_t x, int32_t y, float current) {
    const std::pair<int32_t, int32_t> vertex(x, y);
    const auto cached = medianCache.find(vertex);
    if (cached != medianCache.end())
        return cached->second;
    std::vector<float> samples;
    samples.reserve(static_cast<size_t>(2 * radius + 1) * static_cast<size_t>(2 * radius + 1));
    for (int32_t yy = y - radius; yy <= y + radius; ++yy)
        for (int32_t xx = x - radius; xx <= x + radius; ++xx)
            if (contains(xx, yy))
                samples.push_back(getStoredHeight(xx, yy));
    if (samples.empty())
        return current;
    std::sort(samples.begin(), samples.end());
    const float median = samples[samples.size() / 2];
    medianCache.emplace(vertex, median);
    return median;
}

} // namespace QNL
