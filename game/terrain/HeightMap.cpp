#include "game/terrain/HeightMap.h"

#include <engine/material/ComputeShader.h>
#include <engine/render/DataBuffer.h>

namespace QNL {

RefPtr<Texture> texPerlinPerm;
RefPtr<Texture> texPerlinGrad;

HeightMap::HeightMap(uint32_t size, uint32_t generationCode, int32_t mountainsType) {
    init(size, generationCode, mountainsType);
}

HeightMap::~HeightMap() = default;

void HeightMap::init(uint32_t newSize, uint32_t code, int32_t mountains) {
    size = static_cast<uint16_t>(newSize);
    generationCode = code;
    mountainsType = mountains;
    heights.resize(static_cast<size_t>(size) * size, 0.0f);
}

float HeightMap::getHeight(float x, float y) const {
    const float last = static_cast<float>(size) - 1.0f;
    if (x < 0.0f || y < 0.0f || x >= last || y >= last)
        return -10.0f;
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    const float fx = x - static_cast<float>(ix);
    const float fy = y - static_cast<float>(iy);
    const size_t i = static_cast<size_t>(ix) + static_cast<size_t>(iy) * size;
    return (heights[i] * (1.0f - fx) + heights[i + 1] * fx) * (1.0f - fy) +
           (heights[i + size] * (1.0f - fx) + heights[i + size + 1] * fx) * fy;
}

float HeightMap::getSample(int x, int y) const {
    if (x < 0 || y < 0 || x >= size || y >= size)
        return -10.0f;
    return heights[static_cast<size_t>(x) + static_cast<size_t>(y) * size];
}

} // namespace QNL
