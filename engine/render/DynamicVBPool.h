// A pool of dynamic vertex buffers; a request of 64 elements or more is rounded up to the
// next multiple of 8 above it, so near sizes share buffers.
#pragma once

#include "engine/render/DataBufferPool.h"

namespace QNL {

class DynamicVBPool : public DataBufferPool {
public:
    explicit DynamicVBPool(const std::string& name) : DataBufferPool(name) {}

    // 64 becomes 72, 70 becomes 72; below 64 the count stays.
    static uint32_t roundedCount(uint32_t count) { return count >= 64 ? (count | 7) + 1 : count; }

protected:
    RefPtr<DataBuffer> createBuffer(uint32_t count, uint32_t stride) override;
};

} // namespace QNL
