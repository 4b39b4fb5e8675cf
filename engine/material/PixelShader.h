// The pixel-shader stage: compiling also makes the Direct3D pixel shader.
#pragma once

#include "engine/material/Shader.h"

#include <plat/d3d11.h>

namespace QNL {

class PixelShader : public Shader {
public:
    using Shader::Shader;

    void compile() override;
    ID3D11PixelShader* get() const { return static_cast<ID3D11PixelShader*>(shaderObject); }

    // Made for a scheme with alpha clipping.
    bool alphaClip = false;
};

} // namespace QNL
