#include "engine/material/GeometryShader.h"

namespace QNL {

GeometryShader::~GeometryShader() {
    if (m_pShader)
        m_pShader->Release();
    m_pShader = nullptr;
}

void GeometryShader::compile() {
    Shader::compile();
    if (result != S_OK || !code || !device) {
        m_pShader = nullptr;
    } else {
        device->CreateGeometryShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &m_pShader);
        nameStageObject(m_pShader, "geometry shader name[");
    }
    dropCode();
}

} // namespace QNL
