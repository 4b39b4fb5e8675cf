#include "engine/material/Shader.h"

#include "engine/core/Log.h"
#include "engine/material/ShadersAhead.h"

#include <plat/d3d11.h>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/crc.hpp>
#include <boost/regex.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace QNL {

namespace {

uint32_t crc32Of(const void* data, size_t size) {
    boost::crc_32_type crc;
    crc.process_bytes(data, size);
    return crc.checksum();
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    boost::split(lines, text, boost::is_any_of("\n"));
    return lines;
}

// The line number of the first "(line,col):" in the message line; -1 without one (or for a
// number too large to be a line).
long messageLineNumber(const std::string& line) {
    static const boost::regex position(R"(\((\d+),(\d+)\):)", boost::regex::perl);
    boost::smatch match;
    if (!boost::regex_search(line, match, position))
        return -1;
    const std::string digits = match[1].str();
    errno = 0;
    const long number = std::strtol(digits.c_str(), nullptr, 10);
    return errno == ERANGE ? -1 : number;
}

std::string blobText(ID3DBlob* blob) {
    const char* text = static_cast<const char*>(blob->GetBufferPointer());
    return std::string(text, strnlen(text, blob->GetBufferSize()));
}

// What getResourceSlot answers for a name the shader does not bind. One per thread, so
// lookups on loader threads never write the same record.
thread_local D3D11_SHADER_INPUT_BIND_DESC unknownBinding{};

} // namespace

uint32_t shaderSourceCrc(const std::string& source) {
    return crc32Of(source.data(), source.size());
}

uint32_t shaderEntryCrc(const char* entry, const char* profile) {
    const std::string key = std::string(entry) + "[*]" + profile;
    return crc32Of(key.data(), key.size());
}

Shader::Shader(const std::string& source, const std::string& name, const std::string& entry,
               const std::string& profile)
    : source(source), name(name), entry(entry), profile(profile), result(E_FAIL) {}

Shader::~Shader() {
    QLOG(0) << "Release shader [" << getDescription() << "]";
    if (code)
        code->Release();
    code = nullptr;
    if (messages)
        messages->Release();
    messages = nullptr;
    bindings.clear();
    if (reflection)
        reflection->Release();
    reflection = nullptr;
}

std::string Shader::getDescription() const {
    return name + ", " + entry + ", " + profile;
}

void Shader::compile() {
    description = D3D11_SHADER_DESC{};
    crc1 = shaderSourceCrc(source);
    crc2 = shaderEntryCrc(entry.c_str(), profile.c_str());
    QLOG(0) << "Create Shader [" << getDescription() << "] (crc1=" << crc1 << ", crc2=" << crc2 << ")";
    result = ShadersAhead::compileOrTake(source, name, entry, profile, &code, &messages);
    if (result < 0) {
        if (code)
            code->Release();
        code = nullptr;
        QLOG(0) << "Shader [" << name << ":" << entry << ":" << profile << "] compilaion errors";
        if (messages && messages->GetBufferPointer())
            logCompileMessages(blobText(messages), source);
        QLOG(2) << source;
        return;
    }
    if (messages && messages->GetBufferPointer()) {
        QLOG(0) << "Shader [" << name << ":" << entry << ":" << profile << "] compilaion warinigs";
        logCompileMessages(blobText(messages), source);
    }
    if (!code)
        return;
    void* reflected = nullptr;
    if (FAILED(D3DReflect(code->GetBufferPointer(), code->GetBufferSize(), IID_ID3D11ShaderReflection, &reflected)) ||
        !reflected)
        return;
    reflection = static_cast<ID3D11ShaderReflection*>(reflected);
    D3D11_SHADER_DESC described{};
    if (FAILED(reflection->GetDesc(&described)))
        return;
    description = described;
    bindings.clear();
    for (UINT index = 0; index < description.BoundResources; ++index) {
        D3D11_SHADER_INPUT_BIND_DESC binding{};
        if (FAILED(reflection->GetResourceBindingDesc(index, &binding)) || !binding.Name)
            continue;
        bindings.emplace(binding.Name, binding);
    }
}

void Shader::logCompileMessages(const std::string& messageText, const std::string& hlsl) {
    const std::vector<std::string> sourceLines = splitLines(hlsl);
    for (const std::string& line : splitLines(messageText)) {
        QLOG(0) << line;
        const long index = messageLineNumber(line) - 1;
        if (index > 0) {
            QLOG(0) << "\t" << (static_cast<size_t>(index) < sourceLines.size() ? sourceLines[index] : std::string());
        }
    }
}

D3D11_SHADER_INPUT_BIND_DESC& Shader::getResourceSlot(const std::string& resourceName) {
    auto found = bindings.find(resourceName);
    if (found != bindings.end())
        return found->second;
    unknownBinding = D3D11_SHADER_INPUT_BIND_DESC{};
    unknownBinding.BindPoint = 0xFFFFFFFFu;
    return unknownBinding;
}

bool Shader::isBinaryIdentical(const Shader& other) const {
    if (!code || !other.code)
        return false;
    const SIZE_T size = code->GetBufferSize();
    if (size != other.code->GetBufferSize())
        return false;
    return std::memcmp(code->GetBufferPointer(), other.code->GetBufferPointer(), size) == 0;
}

void Shader::nameStageObject(ID3D11DeviceChild* object, const char* prefix) {
    const std::string debugText =
        std::string(prefix) + name + "] func[" + entry + "] profile[" + profile + "]";
    DebugResourceNameHolder::setName(object, debugText);
    setDebugName(debugText);
}

void Shader::dropCode() {
    if (code)
        code->Release();
    code = nullptr;
}

} // namespace QNL
