#include "engine/render/ConstantBufferPool.h"

#include "engine/render/Graphics.h"

namespace QNL {

RefPtr<DataBuffer> ConstantBufferPool::createBuffer(uint32_t count, uint32_t stride) {
    const uint32_t size = count * stride;
    return namedOrFailed(Graphics::getInstance()->CreateConstantBuffer(size), "CB", count, stride,
                         "CBuffer[size=" + std::to_string(size) + "] from ConstancBufferPool");
}

} // namespace QNL
