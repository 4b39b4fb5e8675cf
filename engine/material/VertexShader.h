// The vertex-shader stage: made with its device and compiled at once; the compile also makes
// the Direct3D vertex shader and keeps the byte code, which the input layout is checked
// against. The input layout that the render device binds with the shader is made once, from
// the caller's element list (overrideLayout) or from one of the two built-in vertex formats
// (enableSkining); the first layout made stays for the shader's life.
#pragma once

#include "engine/material/Shader.h"

#include <plat/d3d11.h>

#include <mutex>

namespace QNL {

class VertexShader : public Shader {
public:
    VertexShader(ID3D11Device* device, const std::string& source, const std::string& name, const std::string& entry,
                 const std::string& profile);
    ~VertexShader() override;

    // Shader::compile, then the Direct3D object; "CreateVertexShader failed!" when the device
    // refuses the byte code.
    void compile() override;
    ID3D11VertexShader* get() const { return m_pShader; }

    // Makes the input layout from the elements unless one exists (then true, unchanged). No
    // elements: true and no layout. False, with a log line, when the shader has no Direct3D
    // object or the device refuses the elements (they do not match the shader's inputs).
    bool overrideLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count);
    // The skinned format (true, 7 elements) or the instanced format (false, 10 elements,
    // instance data in slot 1); E_FAIL when no layout could be made.
    HRESULT enableSkining(bool skinned);
    ID3D11InputLayout* getInputLayout() const { return inputLayout; }

    ID3D11VertexShader* m_pShader = nullptr;
    ID3D11InputLayout* inputLayout = nullptr;

private:
    std::mutex layoutMutex;
};

} // namespace QNL
