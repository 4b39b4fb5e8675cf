// The hull-shader stage: its compile also makes the Direct3D hull shader from the byte
// code and then drops the byte code.
#pragma once

#include "engine/material/Shader.h"

#include <plat/d3d11.h>

namespace QNL {

class HullShader : public Shader {
public:
    using Shader::Shader;
    ~HullShader() override;

    // Shader::compile, then the Direct3D object (null when either fails).
    void compile() override;
    ID3D11HullShader* get() const { return m_pShader; }

    ID3D11HullShader* m_pShader = nullptr;};

} // namespace QNL
