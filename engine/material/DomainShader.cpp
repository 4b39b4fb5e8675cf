#include "engine/material/DomainShader.h"

namespace QNL {

void DomainShader::compile() {
    Shader::compile();
    if (result != 0 || !device)
        return;
    ID3D11DomainShader* object = nullptr;
    if (SUCCEEDED(device->CreateDomainShader(bytecode.data(), bytecode.size(), nullptr, &object)))
        shaderObject = object;
    nameShaderObject("domain");
}

} // namespace QNL
