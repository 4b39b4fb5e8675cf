#include "engine/render/DynamicIBPool.h"

#include "engine/render/DynamicVBPool.h"
#include "engine/render/Graphics.h"

namespace QNL {

RefPtr<DataBuffer> DynamicIBPool::createBuffer(uint32_t count, uint32_t stride) {
    count = DynamicVBPool::roundedCount(count);
    return namedOrFailed(Graphics::getInstance()->CreateDynamicIndexBuffer(count, stride), "IB", count, stride,
                         "DynamicIB[" + std::to_string(count) + " count, " + std::to_string(stride) +
                             " sz] from VBPool");
}

} // namespace QNL
