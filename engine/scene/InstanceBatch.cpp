#include "engine/scene/InstanceBatch.h"

#include "engine/scene/Camera.h"
#include "engine/scene/PrefabManager.h"

#include <algorithm>
#include <cmath>

namespace QNL {

namespace {

float instanceBatchDistance(const float a[3], const float b[3]) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

void InstanceBatch::add(const Camera& camera) {
    drawList.clear();
    const float radius = 2.0f * (prefab ? prefab->getModelSize() : 1.0f);
    for (uint32_t i = 0; i < static_cast<uint32_t>(instances.size()); ++i) {
        const float* at = instances[i].translation;
        bool inside = true;
        for (const auto& plane : camera.frustumPlanes) {
            if (plane[0] * at[0] + plane[1] * at[1] + plane[2] * at[2] + plane[3] < -radius) {
                inside = false;
                break;
            }
        }
        if (!inside)
            continue;
        const float fromEye = instanceBatchDistance(at, camera.eyePosition);
        uint32_t lod = 0;
        while (lod < 2 && fromEye > lodDistances[lod])
            ++lod;
        drawList.push_back({i, lod, instanceBatchDistance(at, viewPoint)});
    }
}

void InstanceBatch::flush(RenderDevice*) {
    std::sort(drawList.begin(), drawList.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.lod != b.lod)
            return a.lod < b.lod;
        return a.sortDistance < b.sortDistance;
    });
    drawnCount = static_cast<uint32_t>(drawList.size());
    runCount = 0;
    for (size_t i = 0; i < drawList.size(); ++i)
        if (i == 0 || drawList[i].lod != drawList[i - 1].lod)
            ++runCount;
}

} // namespace QNL
