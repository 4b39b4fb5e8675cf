// The geometry-shader stage: its compile also makes the Direct3D geometry shader from the byte
// code and then drops the byte code.
#pragma once

#include "engine/material/Shader.h"

#include <plat/d3d11.h>

namespace QNL {

class GeometryShader : public Shader {
public:
    using Shader::Shader;
    ~GeometryShader() override;

    // Shader::compile, then the Direct3D object (null when either fails).
    void compile() override;
    ID3D11GeometryShader* get() const { return m_pShader; }

    ID3D11GeometryShader* m_pShader = nullptr;};

} // namespace QNL
