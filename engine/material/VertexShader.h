// The vertex-shader stage: made with the device and compiled at once; compiling also makes
// the Direct3D vertex shader.
#pragma once

#include "engine/material/Shader.h"

#include <plat/d3d11.h>

namespace QNL {

class VertexShader : public Shader {
public:
    VertexShader(ID3D11Device* device, std::string source, std::string name, std::string entry, std::string profile);

    void compile() override;
    ID3D11VertexShader* get() const { return static_cast<ID3D11VertexShader*>(shaderObject); }
};

} // namespace QNL
