#include "engine/material/HullShader.h"

namespace QNL {

HullShader::~HullShader() {
    if (m_pShader)
        m_pShader->Release();
    m_pShader = nullptr;
}

void HullShader::compile() {
    Shader::compile();
    if (result != S_OK || !code || !device) {
        m_pShader = nullptr;
    } else {
        device->CreateHullShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &m_pShader);
        nameStageObject(m_pShader, "hull shader name[");
    }
    dropCode();
}

} // namespace QNL
