#include "engine/material/Shader.h"

namespace QNL {

namespace {
uint32_t shaderBlockSize() {
    return 131072;
}
} // namespace

FixedObjectPool<> Shader::pool(sizeof(Shader), shaderBlockSize);

Shader::Shader(std::string fileName, std::string entryPoint)
    : fileName(std::move(fileName)), entryPoint(std::move(entryPoint)) {}

} // namespace QNL
