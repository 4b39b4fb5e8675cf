#include "engine/render/DynamicVBPool.h"

#include <plat/d3d11.h>

namespace QNL {

DynamicVBPool::DynamicVBPool(const std::string& name) : DataBufferPool(name, D3D11_BIND_VERTEX_BUFFER) {}

} // namespace QNL
