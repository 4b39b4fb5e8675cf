#include "engine/material/VertexShader.h"

#include "engine/core/Log.h"

namespace QNL {

namespace {

const D3D11_INPUT_ELEMENT_DESC skinnedFormat[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R16G16B16A16_FLOAT, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TANGENT", 0, DXGI_FORMAT_R8G8B8A8_SNORM, 0, 24, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"NORMAL", 0, DXGI_FORMAT_R8G8B8A8_SNORM, 0, 28, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"COLOR", 1, DXGI_FORMAT_R8G8B8A8_UINT, 0, 32, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"COLOR", 2, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 36, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

const D3D11_INPUT_ELEMENT_DESC instancedFormat[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R16G16B16A16_FLOAT, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TANGENT", 0, DXGI_FORMAT_R8G8B8A8_SNORM, 0, 24, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"NORMAL", 0, DXGI_FORMAT_R8G8B8A8_SNORM, 0, 28, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 1, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 0, D3D11_INPUT_PER_INSTANCE_DATA, 1},
    {"TEXCOORD", 2, DXGI_FORMAT_R16G16B16A16_FLOAT, 1, 16, D3D11_INPUT_PER_INSTANCE_DATA, 1},
    {"TEXCOORD", 3, DXGI_FORMAT_R16G16B16A16_FLOAT, 1, 24, D3D11_INPUT_PER_INSTANCE_DATA, 1},
    {"TEXCOORD", 4, DXGI_FORMAT_R16G16B16A16_FLOAT, 1, 32, D3D11_INPUT_PER_INSTANCE_DATA, 1},
    {"TEXCOORD", 5, DXGI_FORMAT_R16G16B16A16_FLOAT, 1, 40, D3D11_INPUT_PER_INSTANCE_DATA, 1},
};

} // namespace

VertexShader::VertexShader(ID3D11Device* device, std::string source, std::string name, std::string entry,
                           std::string profile)
    : Shader(std::move(source), std::move(name), std::move(entry), std::move(profile)) {
    this->device = device;
    compile();
}

VertexShader::~VertexShader() {
    if (inputLayout_)
        inputLayout_->Release();
    inputLayout_ = nullptr;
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

bool VertexShader::overrideLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count) {
    std::lock_guard<std::mutex> lock(layoutMutex_);
    if (!shaderObject) {
        QLOG(2) << "VertexShader::overrideLayout failed! m_pShader = NULL";
        return false;
    }
    if (inputLayout_ || count == 0 || !elements)
        return true;
    ID3D11Device* owner = nullptr;
    shaderObject->GetDevice(&owner);
    const HRESULT made =
        owner ? owner->CreateInputLayout(elements, count, bytecode.data(), bytecode.size(), &inputLayout_) : E_FAIL;
    if (owner)
        owner->Release();
    if (FAILED(made)) {
        inputLayout_ = nullptr;
        QLOG(2) << "VertexShader::overrideLayout failed!";
        return false;
    }
    return true;
}

HRESULT VertexShader::enableSkining(bool skinned) {
    QLOG(0) << (skinned ? "Enable skinning" : "Disable skinning");
    const bool made = skinned ? overrideLayout(skinnedFormat, 7) : overrideLayout(instancedFormat, 10);
    if (!made) {
        QLOG(2) << "VertexShader::enableSkining (" << (skinned ? "true" : "false") << ") CreateInputLayout failed!";
        return E_FAIL;
    }
    return S_OK;
}

} // namespace QNL
