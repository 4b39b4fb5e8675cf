#include "engine/render/DynamicVBPool.h"

#include "engine/render/Graphics.h"

namespace QNL {

RefPtr<DataBuffer> DynamicVBPool::createBuffer(uint32_t count, uint32_t stride) {
    count = roundedCount(count);
    return namedOrFailed(Graphics::getInstance()->CreateDynamicVertexBuffer(count, stride), "VB", count, stride,
                         "DynamicVB[" + std::to_string(count) + " count, " + std::to_string(stride) +
                             " sz] from VBPool");
}

} // namespace QNL
