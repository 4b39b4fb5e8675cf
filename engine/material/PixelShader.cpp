#include "engine/material/PixelShader.h"

namespace QNL {

void PixelShader::compile() {
    Shader::compile();
    if (result != 0 || !device)
        return;
    ID3D11PixelShader* object = nullptr;
    if (SUCCEEDED(device->CreatePixelShader(bytecode.data(), bytecode.size(), nullptr, &object)))
        shaderObject = object;
    nameShaderObject("pixel");
}

} // namespace QNL
