#include "engine/render/ConstantBufferPool.h"

#include "engine/render/Graphics.h"

#include <cstdint>
#include <string>

namespace QNL {

RefPtr<DataBuffer> ConstantBufferPool::createBuffer(uint32_t count, uint32_t stride) {
    // Bytes beyond 32 bits ask for size 0, which the device refuses, not for the wrapped size.
    const uint64_t bytes = uint64_t(count) * stride;
    const uint32_t size = bytes > UINT32_MAX ? 0u : uint32_t(bytes);
    return namedOrFailed(Graphics::getInstance()->CreateConstantBuffer(size), "CB", count, stride,
                         "CBuffer[size=" + std::to_string(size) + "] from ConstancBufferPool");
}

} // namespace QNL
