// The geometry-shader stage: compiling also makes the Direct3D geometry shader.
#pragma once

#include "engine/material/Shader.h"

#include <plat/d3d11.h>

namespace QNL {

class GeometryShader : public Shader {
public:
    using Shader::Shader;

    void compile() override;
    ID3D11GeometryShader* get() const { return static_cast<ID3D11GeometryShader*>(shaderObject); }
};

} // namespace QNL
