#include "engine/material/ShaderPool.h"

#include "engine/material/ComputeShader.h"
#include "engine/material/DomainShader.h"
#include "engine/material/GeometryShader.h"
#include "engine/material/HullShader.h"
#include "engine/material/PixelShader.h"
#include "engine/material/VertexShader.h"

#include <algorithm>

namespace QNL {

namespace {

constexpr size_t shaderCellSize =
    std::max({sizeof(Shader), sizeof(VertexShader), sizeof(PixelShader), sizeof(GeometryShader), sizeof(HullShader),
              sizeof(DomainShader), sizeof(ComputeShader)});

uint32_t shaderBlockSize() {
    return 131072;
}

} // namespace

FixedObjectPool<>& Shader::pool = *new FixedObjectPool<>(shaderCellSize, shaderBlockSize, alignof(VertexShader));

void* ShaderPool::allocate() {
    return Shader::pool.allocate();
}

void ShaderPool::release(void* cell) {
    Shader::pool.release(cell);
}

unsigned long ShaderPool::cellSize() {
    return static_cast<unsigned long>(Shader::pool.cellSize());
}

} // namespace QNL
