// A shader of one pipeline stage, compiled at run time from HLSL text: the text, entry and
// profile, the compile result, the byte code, the compiler's messages, the reflection and the
// resources the shader binds, by name. Includes resolve under "shaders/" (ShaderIncludes).
// The stage classes (VertexShader, PixelShader, ...) make the Direct3D object from the byte
// code. Objects live in cells of the shader pool (ShaderPool) and are made only by the
// shader factories of Graphics, which find equal shaders by crc1 and crc2.
#pragma once

#include "engine/core/FixedObjectPool.h"
#include "engine/render/Resource.h"

#include <plat/d3dcompiler.h>
#include <plat/win.h>

#include <cstdint>
#include <map>
#include <string>

struct ID3D11Device;
struct ID3D11DeviceChild;

namespace QNL {

// CRC-32 of the text's bytes; 0 for an empty text.
uint32_t shaderSourceCrc(const std::string& source);
// CRC-32 of entry + "[*]" + profile.
uint32_t shaderEntryCrc(const char* entry, const char* profile);

class Shader : public Resource {
public:
    QNL_POOLED_ALLOCATION(pool)

    // Copies the texts; compiles nothing and sets no device.
    Shader(const std::string& source, const std::string& name, const std::string& entry, const std::string& profile);
    ~Shader() override;

    // Sets crc1 and crc2, compiles with the include handler, then reflects the byte code
    // into description and bindings. A failure logs the messages and the whole text and
    // leaves result negative, code null and bindings empty. Stages run it first.
    virtual void compile();

    // The binding of that exact name, or the unknown binding (bind point -1).
    D3D11_SHADER_INPUT_BIND_DESC& getResourceSlot(const std::string& resourceName);
    // Both hold byte code of equal size and bytes.
    bool isBinaryIdentical(const Shader& other) const;
    // name + ", " + entry + ", " + profile.
    std::string getDescription() const;
    // Logs every line of the messages; a line naming "(line,col):" of line 2 or more is
    // followed by a tab and that line of the HLSL text.
    static void logCompileMessages(const std::string& messageText, const std::string& hlsl);

    uint32_t crc1 = 0;
    uint32_t crc2 = 0;
    std::string source;
    std::string name;
    std::string entry;
    std::string profile;
    HRESULT result;
    ID3DBlob* code = nullptr;
    ID3DBlob* messages = nullptr;
    ID3D11Device* device = nullptr;
    ID3D11ShaderReflection* reflection = nullptr;
    D3D11_SHADER_DESC description{};
    std::map<std::string, D3D11_SHADER_INPUT_BIND_DESC> bindings;

    // Cells fit every stage class; blocks of 128 KiB (ShaderPool). Never destroyed: the
    // shader-combination registry keeps its shaders until the process ends.
    static FixedObjectPool<>& pool;

protected:
    // Names the stage's object prefix + name + "] func[" + entry + "] profile[" + profile + "]".
    void nameStageObject(ID3D11DeviceChild* object, const char* prefix);
    // Releases the byte code (the stages that do not need it after making their object).
    void dropCode();
};

} // namespace QNL
