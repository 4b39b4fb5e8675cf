// The compute-shader stage: its compile also makes the Direct3D compute shader from the byte
// code and then drops the byte code.
#pragma once

#include "engine/material/Shader.h"

#include <plat/d3d11.h>

namespace QNL {

class ComputeShader : public Shader {
public:
    using Shader::Shader;
    ~ComputeShader() override;

    // Shader::compile, then the Direct3D object (null when either fails).
    void compile() override;
    ID3D11ComputeShader* get() const { return m_pShader; }

    ID3D11ComputeShader* m_pShader = nullptr;};

} // namespace QNL
