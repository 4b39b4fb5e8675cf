#include "engine/material/DomainShader.h"

namespace QNL {

DomainShader::~DomainShader() {
    if (m_pShader)
        m_pShader->Release();
    m_pShader = nullptr;
}

void DomainShader::compile() {
    Shader::compile();
    if (result != S_OK || !code || !device) {
        m_pShader = nullptr;
    } else {
        device->CreateDomainShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &m_pShader);
        nameStageObject(m_pShader, "domain shader name[");
    }
    dropCode();
}

} // namespace QNL
