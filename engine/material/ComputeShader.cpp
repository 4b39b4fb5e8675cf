#include "engine/material/ComputeShader.h"

namespace QNL {

void ComputeShader::compile() {
    Shader::compile();
    if (result != 0 || !device)
        return;
    ID3D11ComputeShader* object = nullptr;
    if (SUCCEEDED(device->CreateComputeShader(bytecode.data(), bytecode.size(), nullptr, &object)))
        shaderObject = object;
    nameShaderObject("compute");
}

} // namespace QNL
