// The hull-shader stage: compiling also makes the Direct3D hull shader.
#pragma once

#include "engine/material/Shader.h"

#include <plat/d3d11.h>

namespace QNL {

class HullShader : public Shader {
public:
    using Shader::Shader;

    void compile() override;
    ID3D11HullShader* get() const { return static_cast<ID3D11HullShader*>(shaderObject); }
};

} // namespace QNL
