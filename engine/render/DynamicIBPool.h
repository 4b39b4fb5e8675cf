// A named pool of dynamic index buffers. (The least that the shell needs.)
#pragma once

#include "engine/render/DataBufferPool.h"

namespace QNL {

class DynamicIBPool : public DataBufferPool {
public:
    explicit DynamicIBPool(const std::string& name);
};

} // namespace QNL
