// The water plane: side x side vertices `step` apart from `origin` steps, whatever the land
// size, drawn as (side - 1)^2 four-point patches row by row along z, four indices a patch.
#pragma once

#include "engine/scene/Frustum.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace QNL::waterplane {

constexpr uint32_t side = 257;
constexpr uint32_t patchesPerRow = side - 1;
constexpr float step = 16.0f;
constexpr float origin = -64.0f;
// Above and below the plane: the domain shader's waves reach 0.17.
constexpr float waveReach = 0.25f;

// A run of the patch index buffer, in indices.
struct IndexRun {
    uint32_t first = 0;
    uint32_t count = 0;
};

// The index runs of the patches whose boxes (with the waves' reach) meet the frustum, in
// the buffer's order: in each row, its first to its last such patch; runs that touch join.
inline std::vector<IndexRun> visibleRuns(const Frustum& frustum) {
    std::vector<IndexRun> runs;
    for (uint32_t row = 0; row < patchesPerRow; ++row) {
        const float z0 = (float(row) + origin) * step;
        uint32_t first = patchesPerRow, last = 0;
        for (uint32_t column = 0; column < patchesPerRow; ++column) {
            const float x0 = (float(column) + origin) * step;
            if (Frustum::intersectsBox(frustum, D3DXVECTOR3(x0, -waveReach, z0),
                                       D3DXVECTOR3(x0 + step, waveReach, z0 + step))) {
                first = std::min(first, column);
                last = column;
            }
        }
        if (first > last)
            continue;
        const IndexRun run{(row * patchesPerRow + first) * 4, (last - first + 1) * 4};
        if (!runs.empty() && runs.back().first + runs.back().count == run.first)
            runs.back().count += run.count;
        else
            runs.push_back(run);
    }
    return runs;
}

// The runs less the patches for which hidden(patch) holds, in the same order; runs that touch
// join.
template <class Hidden> std::vector<IndexRun> runsWithout(const std::vector<IndexRun>& runs, Hidden hidden) {
    std::vector<IndexRun> kept;
    for (const IndexRun& run : runs)
        for (uint32_t patch = run.first / 4; patch < (run.first + run.count) / 4; ++patch) {
            if (hidden(patch))
                continue;
            if (!kept.empty() && kept.back().first + kept.back().count == patch * 4)
                kept.back().count += 4;
            else
                kept.push_back(IndexRun{patch * 4, 4});
        }
    return kept;
}

} // namespace QNL::waterplane
