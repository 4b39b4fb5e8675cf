// The pixel-shader stage: its compile also makes the Direct3D pixel shader from the byte
// code and then drops the byte code.
#pragma once

#include "engine/material/Shader.h"

#include <plat/d3d11.h>

namespace QNL {

class PixelShader : public Shader {
public:
    using Shader::Shader;
    ~PixelShader() override;

    // Shader::compile, then the Direct3D object (null when either fails).
    void compile() override;
    ID3D11PixelShader* get() const { return m_pShader; }

    ID3D11PixelShader* m_pShader = nullptr;
    // Set on the pass pixel shader of a scheme with alpha clipping; stays set.
    bool alphaClip = false;
};

} // namespace QNL
