// A compiled shader: its source text, name, entry and profile, the compile result and
// bytecode, the two CRC sums that key the shader cache of Graphics, and the stage's
// Direct3D object. The stage classes (PixelShader, VertexShader, ...) make that object.
// Objects come from the shader pool, whose cells fit every stage class.
#pragma once

#include "engine/core/FixedObjectPool.h"
#include "engine/render/Resource.h"

#include <plat/win.h>

#include <cstdint>
#include <string>
#include <vector>

struct ID3D11Device;
struct ID3D11DeviceChild;

namespace QNL {

class Shader : public Resource {
public:
    QNL_POOLED_ALLOCATION(pool)

    Shader(std::string source, std::string name, std::string entry, std::string profile);
    ~Shader() override;

    // Computes crc1 and crc2, logs "Create Shader [...]", compiles the source and keeps
    // the result code and bytecode; a failure logs the compiler's messages. Stages
    // override it to make their Direct3D object from the bytecode.
    virtual void compile();

    // Name, entry and profile joined by ", ".
    std::string getDescription() const { return name + ", " + entry + ", " + profile; }

    // Both have bytecode of the same size and bytes.
    bool isBinaryIdentical(const Shader& other) const;

    // CRC-32 of the source text, and of entry + "[*]" + profile.
    static uint32_t sourceCrc(const std::string& source);
    static uint32_t entryCrc(const std::string& entry, const std::string& profile);

    ID3D11DeviceChild* getShaderObject() const { return shaderObject; }

    std::string source;
    std::string name;
    std::string entry;
    std::string profile;
    HRESULT result;
    std::vector<uint8_t> bytecode;
    uint32_t crc1 = 0;
    uint32_t crc2 = 0;
    ID3D11Device* device = nullptr;

    // Cells of the largest stage class, blocks of 128 KiB.
    static FixedObjectPool<> pool;

protected:
    // Names the stage's object "<kind> shader name[...] func[...] profile[...]".
    void nameShaderObject(const char* kind);

    // The stage's Direct3D shader (one reference), null until made.
    ID3D11DeviceChild* shaderObject = nullptr;
};

} // namespace QNL
