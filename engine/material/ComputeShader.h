// The compute-shader stage: compiling also makes the Direct3D compute shader.
#pragma once

#include "engine/material/Shader.h"

#include <plat/d3d11.h>

namespace QNL {

class ComputeShader : public Shader {
public:
    using Shader::Shader;

    void compile() override;
    ID3D11ComputeShader* get() const { return static_cast<ID3D11ComputeShader*>(shaderObject); }
};

} // namespace QNL
