// The vertex-shader stage: made with the device and compiled at once; compiling also makes
// the Direct3D vertex shader. It owns the input layout that the render device binds with
// it: the first layout made stays for the shader's life. (The layout part is the least
// that the render device needs: an element list or one of the two built-in formats.)
#pragma once

#include "engine/material/Shader.h"

#include <plat/d3d11.h>

#include <mutex>

namespace QNL {

class VertexShader : public Shader {
public:
    VertexShader(ID3D11Device* device, std::string source, std::string name, std::string entry, std::string profile);
    ~VertexShader() override;

    void compile() override;
    ID3D11VertexShader* get() const { return static_cast<ID3D11VertexShader*>(shaderObject); }

    // Makes the input layout from the elements unless one exists. No elements: true, no
    // layout. False when the shader has no Direct3D object or the device refuses.
    bool overrideLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count);
    // The built-in skinned format (true, 7 elements) or instanced format (false, 10
    // elements, instance data in slot 1). E_FAIL when no layout could be made.
    HRESULT enableSkining(bool skinned);
    ID3D11InputLayout* getInputLayout() const { return inputLayout_; }

private:
    ID3D11InputLayout* inputLayout_ = nullptr;
    std::mutex layoutMutex_;
};

} // namespace QNL
