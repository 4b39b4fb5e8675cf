#include "engine/material/Shader.h"

#include "engine/core/Log.h"

#include <plat/d3d11.h>
#include <plat/d3dcompiler.h>

#include <boost/crc.hpp>

#include <cstring>

namespace QNL {

namespace {

// Big enough for every stage class; they add at most a few pointers to Shader.
constexpr uint32_t shaderCellSize = sizeof(Shader) + 64;

uint32_t shaderBlockSize() {
    return 131072;
}

uint32_t crc32Of(const void* data, size_t size) {
    boost::crc_32_type crc;
    crc.process_bytes(data, size);
    return crc.checksum();
}

} // namespace

FixedObjectPool<> Shader::pool(shaderCellSize, shaderBlockSize);

Shader::Shader(std::string source, std::string name, std::string entry, std::string profile)
    : source(std::move(source)), name(std::move(name)), entry(std::move(entry)), profile(std::move(profile)),
      result(E_FAIL) {}

Shader::~Shader() {
    if (shaderObject)
        shaderObject->Release();
}

uint32_t Shader::sourceCrc(const std::string& source) {
    return crc32Of(source.data(), source.size());
}

uint32_t Shader::entryCrc(const std::string& entry, const std::string& profile) {
    const std::string key = entry + "[*]" + profile;
    return crc32Of(key.data(), key.size());
}

void Shader::compile() {
    crc1 = sourceCrc(source);
    crc2 = entryCrc(entry, profile);
    QLOG(0) << "Create Shader [" << name << ", " << entry << ", " << profile << "] (crc1=" << crc1
            << ", crc2=" << crc2 << ")";
    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    result = D3DCompile(source.data(), source.size(), name.c_str(), nullptr, nullptr, entry.c_str(),
                        profile.c_str(), 0, 0, &code, &errors);
    if (code) {
        const auto* bytes = static_cast<const uint8_t*>(code->GetBufferPointer());
        bytecode.assign(bytes, bytes + code->GetBufferSize());
        code->Release();
    }
    if (FAILED(result)) {
        bytecode.clear();
        QLOG(3) << "Shader [" << name << "] compile FAILED:";
        if (errors) {
            const char* text = static_cast<const char*>(errors->GetBufferPointer());
            QLOG(3) << std::string(text, strnlen(text, errors->GetBufferSize()));
        }
    }
    if (errors)
        errors->Release();
}

bool Shader::isBinaryIdentical(const Shader& other) const {
    if (bytecode.empty() || other.bytecode.empty() || bytecode.size() != other.bytecode.size())
        return false;
    return std::memcmp(bytecode.data(), other.bytecode.data(), bytecode.size()) == 0;
}

void Shader::nameShaderObject(const char* kind) {
    if (!shaderObject)
        return;
    const std::string debugName =
        std::string(kind) + " shader name[" + name + "] func[" + entry + "] profile[" + profile + "]";
    shaderObject->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(debugName.size()),
                                 debugName.data());
    setDebugName(debugName);
}

} // namespace QNL
