// The terrain patches: 64 by 64 cells, a culling box over their corner heights and one point
// index per cell.
#include "game/render/Landscape.h"

#include "game/terrain/HeightMap.h"

#include <engine/render/DataBuffer.h>
#include <engine/render/RenderDevice.h>
#include <engine/scene/Camera.h>

#include <algorithm>

namespace QNL {

Landscape::Patch::Patch(int32_t x, int32_t y, Landscape& owner)
    : boxMin{Landscape::largestFloat, Landscape::largestFloat, Landscape::largestFloat}, boxMax{-Landscape::largestFloat, -Landscape::largestFloat, -Landscape::largestFloat},
      boxExtents{0, 0, 0}, boxCenter{0, 0, 0}, originX(x), originY(y), landscape(owner) {}

Landscape::Patch::~Patch() {
    if (indexBuffer)
        landscapeIndexPool.release(indexBuffer);
}

void Landscape::Patch::updateBounds() {
    const HeightMap& map = *landscape.heightMap;
    const int32_t n = map.getSize();
    const std::vector<float>& heights = map.getHeights();
    for (int32_t i = 0; i <= cellsPerSide; ++i)
        for (int32_t j = 0; j <= cellsPerSide; ++j) {
            const int32_t x = originX + j, y = originY + i;
            const float h = x >= 0 && y >= 0 && x < n && y < n
                                ? heights[static_cast<size_t>(x) + static_cast<size_t>(y) * n]
                                : -10.0f;
            const float point[3] = {static_cast<float>(x), h, static_cast<float>(y)};
            // Grown from what the box held: raised ground keeps the patch visible until the
            // next full recompute.
            for (int k = 0; k < 3; ++k) {
                boxMax[k] = std::max(boxMax[k], point[k]);
                boxMin[k] = std::min(boxMin[k], point[k]);
            }
        }
    for (int k = 0; k < 3; ++k) {
        boxExtents[k] = (boxMax[k] - boxMin[k]) * 0.5f;
        boxCenter[k] = boxMin[k] + boxExtents[k];
    }
}

std::vector<uint32_t> Landscape::Patch::makeIndices() const {
    const int32_t n = landscape.size;
    const int32_t columns = std::min(cellsPerSide, n - originX - 1);
    const int32_t rows = std::min(cellsPerSide, n - originY - 1);
    std::vector<uint32_t> indices;
    indices.reserve(static_cast<size_t>(cellsPerSide) * cellsPerSide);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
            indices.push_back(static_cast<uint32_t>((originY + r) * n + originX + c));
    return indices;
}

void Landscape::Patch::buildIndices(RenderDevice& device) {
    if (!indicesDirty)
        return;
    const std::vector<uint32_t> indices = makeIndices();
    indexCount = static_cast<uint32_t>(indices.size());
    if (!indexBuffer) {
        indexBuffer = landscapeIndexPool.allocate(indexCount, 4);
        if (indexBuffer)
            indexBuffer->setDebugName("Landscape patch indices");
    }
    if (indexBuffer && indexCount != 0)
        device.updateBuffer(indexBuffer, indices.data(), indexCount);
    indicesDirty = false;
}

void Landscape::Patch::render(RenderDevice& device, Camera& camera) {
    const D3DXVECTOR3 low(boxMin[0], boxMin[1], boxMin[2]);
    const D3DXVECTOR3 high(boxMax[0], boxMax[1], boxMax[2]);
    if (!Frustum::intersectsBox(camera.frustum, low, high))
        return;
    buildIndices(device);
    if (!indexBuffer || indexCount == 0)
        return;
    device.bindIndexBuffer(indexBuffer);
    device.drawIndexed(indexCount);
}

} // namespace QNL
