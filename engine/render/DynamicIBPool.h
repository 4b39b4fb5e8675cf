// A pool of dynamic index buffers, rounded as the vertex pools are.
#pragma once

#include "engine/render/DataBufferPool.h"

namespace QNL {

class DynamicIBPool : public DataBufferPool {
public:
    explicit DynamicIBPool(const std::string& name) : DataBufferPool(name) {}

protected:
    RefPtr<DataBuffer> createBuffer(uint32_t count, uint32_t stride) override;
};

} // namespace QNL
