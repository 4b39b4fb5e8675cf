#include "engine/material/VertexShader.h"

#include "engine/core/Guarded.h"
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

VertexShader::VertexShader(ID3D11Device* device, const std::string& source, const std::string& name,
                           const std::string& entry, const std::string& profile)
    : Shader(source, name, entry, profile) {
    this->device = device;
    compile();
}

VertexShader::~VertexShader() {
    if (inputLayout)
        inputLayout->Release();
    inputLayout = nullptr;
    if (m_pShader)
        m_pShader->Release();
    m_pShader = nullptr;
}

void VertexShader::compile() {
    Shader::compile();
    if (result != S_OK || !code)
        return;
    const HRESULT made = device ? device->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr,
                                                             &m_pShader)
                                : E_FAIL;
    if (FAILED(made) || !m_pShader) {
        QLOG(0) << "CreateVertexShader failed!";
        if (m_pShader)
            m_pShader->Release();
        m_pShader = nullptr;
        return;
    }
    nameStageObject(m_pShader, "vertex shader name[");
}

bool VertexShader::overrideLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count) {
    bool made = false;
    guardedStep(QNL_HERE, [&] {
        std::lock_guard<std::mutex> lock(layoutMutex);
        if (!m_pShader) {
            QLOG(2) << "VertexShader::overrideLayout failed! m_pShader = NULL";
            return;
        }
        made = true;
        if (inputLayout || count == 0 || !elements)
            return;
        ID3D11Device* owner = nullptr;
        m_pShader->GetDevice(&owner);
        const HRESULT created =
            owner && code ? owner->CreateInputLayout(elements, count, code->GetBufferPointer(), code->GetBufferSize(),
                                                     &inputLayout)
                          : E_FAIL;
        if (owner)
            owner->Release();
        if (FAILED(created)) {
            if (inputLayout)
                inputLayout->Release();
            inputLayout = nullptr;
            QLOG(2) << "VertexShader::overrideLayout failed!";
            made = false;
        }
    });
    return made;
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
