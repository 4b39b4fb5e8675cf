#include "engine/render/DynamicIBPool.h"

#include <plat/d3d11.h>

namespace QNL {

DynamicIBPool::DynamicIBPool(const std::string& name) : DataBufferPool(name, D3D11_BIND_INDEX_BUFFER) {}

} // namespace QNL
