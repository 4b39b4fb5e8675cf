#include "engine/material/PixelShader.h"

namespace QNL {

PixelShader::~PixelShader() {
    if (m_pShader)
        m_pShader->Release();
    m_pShader = nullptr;
}

void PixelShader::compile() {
    Shader::compile();
    if (result != S_OK || !code || !device) {
        m_pShader = nullptr;
    } else {
        device->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &m_pShader);
        nameStageObject(m_pShader, "pixel shader name[");
    }
    dropCode();
}

} // namespace QNL
