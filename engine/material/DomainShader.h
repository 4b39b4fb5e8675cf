// The domain-shader stage: its compile also makes the Direct3D domain shader from the byte
// code and then drops the byte code.
#pragma once

#include "engine/material/Shader.h"

#include <plat/d3d11.h>

namespace QNL {

class DomainShader : public Shader {
public:
    using Shader::Shader;
    ~DomainShader() override;

    // Shader::compile, then the Direct3D object (null when either fails).
    void compile() override;
    ID3D11DomainShader* get() const { return m_pShader; }

    ID3D11DomainShader* m_pShader = nullptr;};

} // namespace QNL
