// A named pool of dynamic vertex buffers. (The least that the shell needs.)
#pragma once

#include "engine/render/DataBufferPool.h"

namespace QNL {

class DynamicVBPool : public DataBufferPool {
public:
    explicit DynamicVBPool(const std::string& name);
};

} // namespace QNL
