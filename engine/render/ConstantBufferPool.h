// A pool of constant buffers. Their stride is 0, so any free buffer large enough fits.
#pragma once

#include "engine/render/DataBufferPool.h"

namespace QNL {

class ConstantBufferPool : public DataBufferPool {
public:
    explicit ConstantBufferPool(const std::string& name) : DataBufferPool(name) {}

protected:
    RefPtr<DataBuffer> createBuffer(uint32_t count, uint32_t stride) override;
};

} // namespace QNL
