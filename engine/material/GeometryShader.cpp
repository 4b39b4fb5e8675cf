#include "engine/material/GeometryShader.h"

namespace QNL {

void GeometryShader::compile() {
    Shader::compile();
    if (result != 0 || !device)
        return;
    ID3D11GeometryShader* object = nullptr;
    if (SUCCEEDED(device->CreateGeometryShader(bytecode.data(), bytecode.size(), nullptr, &object)))
        shaderObject = object;
    nameShaderObject("geometry");
}

} // namespace QNL
