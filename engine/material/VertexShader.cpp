#include "engine/material/VertexShader.h"

namespace QNL {

VertexShader::VertexShader(ID3D11Device* device, std::string source, std::string name, std::string entry,
                           std::string profile)
    : Shader(std::move(source), std::move(name), std::move(entry), std::move(profile)) {
    this->device = device;
    compile();
}

void VertexShader::compile() {
    Shader::compile();
    if (result != 0 || !device)
        return;
    ID3D11VertexShader* object = nullptr;
    if (SUCCEEDED(device->CreateVertexShader(bytecode.data(), bytecode.size(), nullptr, &object)))
        shaderObject = object;
    nameShaderObject("vertex");
}

} // namespace QNL
