// The domain-shader stage: compiling also makes the Direct3D domain shader.
#pragma once

#include "engine/material/Shader.h"

#include <plat/d3d11.h>

namespace QNL {

class DomainShader : public Shader {
public:
    using Shader::Shader;

    void compile() override;
    ID3D11DomainShader* get() const { return static_cast<ID3D11DomainShader*>(shaderObject); }
};

} // namespace QNL
