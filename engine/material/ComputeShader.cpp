#include "engine/material/ComputeShader.h"

namespace QNL {

ComputeShader::~ComputeShader() {
    if (m_pShader)
        m_pShader->Release();
    m_pShader = nullptr;
}

void ComputeShader::compile() {
    Shader::compile();
    if (result != S_OK || !code || !device) {
        m_pShader = nullptr;
    } else {
        device->CreateComputeShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &m_pShader);
        nameStageObject(m_pShader, "compute shader name[");
    }
    dropCode();
}

} // namespace QNL
