#include "engine/material/HullShader.h"

namespace QNL {

void HullShader::compile() {
    Shader::compile();
    if (result != 0 || !device)
        return;
    ID3D11HullShader* object = nullptr;
    if (SUCCEEDED(device->CreateHullShader(bytecode.data(), bytecode.size(), nullptr, &object)))
        shaderObject = object;
    nameShaderObject("hull");
}

} // namespace QNL
