// D3DCompile: HLSL to SPIR-V with glslang, reflection with SPIRV-Cross, packed in the
// container.
#include "shader/Blob.h"
#include "shader/Container.h"

#include "plat/testing/shader.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <locale>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

namespace plat::shader {

namespace {

// Register classes: b, t, s and u registers land at these bindings.
constexpr uint32_t kTextureBase = 1000;
constexpr uint32_t kSamplerBase = 2000;
constexpr uint32_t kUavBase = 3000;

bool stageOf(const char* profile, Stage* stage, EShLanguage* language) {
    static const struct {
        const char* prefix;
        Stage stage;
        EShLanguage language;
    } kStages[] = {
        {"vs_", Stage::Vertex, EShLangVertex},     {"ps_", Stage::Pixel, EShLangFragment},
        {"gs_", Stage::Geometry, EShLangGeometry}, {"hs_", Stage::Hull, EShLangTessControl},
        {"ds_", Stage::Domain, EShLangTessEvaluation}, {"cs_", Stage::Compute, EShLangCompute},
    };
    if (!profile)
        return false;
    const std::string p = profile;
    if (p.size() != 6)
        return false;
    const std::string model = p.substr(3);
    if (model != "5_0" && model != "4_0" && model != "4_1")
        return false;
    for (const auto& s : kStages)
        if (p.compare(0, 3, s.prefix) == 0) {
            *stage = s.stage;
            *language = s.language;
            return true;
        }
    return false;
}

// Forwards includes to the caller's handler: each name is opened once per compile, a
// second request (glslang asks the local, then the system resolver) is answered here.
// Includes nested deeper than kMaxDepth (a file that includes itself) are refused.
class Includer final : public glslang::TShader::Includer {
public:
    explicit Includer(ID3DInclude* handler) : handler_(handler) {}
    ~Includer() override {
        for (auto& [name, entry] : opened_)
            if (entry.ok)
                handler_->Close(entry.data);
    }
    Includer(const Includer&) = delete;
    Includer& operator=(const Includer&) = delete;

    IncludeResult* includeLocal(const char* name, const char*, size_t) override {
        return open(D3D_INCLUDE_LOCAL, name);
    }
    IncludeResult* includeSystem(const char* name, const char*, size_t) override {
        return open(D3D_INCLUDE_SYSTEM, name);
    }
    void releaseInclude(IncludeResult* result) override {
        if (result)
            --depth_;
        delete result;
    }

    static constexpr int kMaxDepth = 64;
    // The first include refused for its depth, empty when none was.
    const std::string& tooDeep() const { return tooDeep_; }

private:
    struct Entry {
        bool ok = false;
        const void* data = nullptr;
        UINT bytes = 0;
    };

    IncludeResult* open(D3D_INCLUDE_TYPE type, const char* name) {
        if (!handler_)
            return nullptr;
        if (depth_ >= kMaxDepth) {
            if (tooDeep_.empty())
                tooDeep_ = name;
            return nullptr;
        }
        auto it = opened_.find(name);
        if (it == opened_.end()) {
            Entry e;
            e.ok = SUCCEEDED(handler_->Open(type, name, nullptr, &e.data, &e.bytes)) && (e.data || e.bytes == 0);
            it = opened_.emplace(name, e).first;
        }
        if (!it->second.ok)
            return nullptr;
        static const char kEmpty[] = "";
        const char* data = it->second.data ? static_cast<const char*>(it->second.data) : kEmpty;
        ++depth_;
        return new IncludeResult(name, data, it->second.bytes, nullptr);
    }

    ID3DInclude* handler_;
    std::map<std::string, Entry> opened_;
    int depth_ = 0;
    std::string tooDeep_;
};

// The parts of glslang's log lines are found by hand: std::regex recurses once per character
// and overflows the stack on a long line (a long "#error" text, a long name).
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The digits starting at `at`; their end, or npos when there are none.
size_t digitsEnd(const std::string& text, size_t at) {
    size_t end = at;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    return end > at ? end : std::string::npos;
}

bool startsWith(const std::string& text, size_t at, const char* prefix) {
    return text.compare(at, std::strlen(prefix), prefix) == 0;
}

// "ERROR: " or "WARNING: " at the start: the kind and the text after it.
bool kindPrefix(const std::string& line, std::string& kind, size_t& rest) {
    for (const char* k : {"ERROR", "WARNING"})
        if (startsWith(line, 0, k) && startsWith(line, std::strlen(k), ": ")) {
            kind = k;
            rest = std::strlen(k) + 2;
            return true;
        }
    return false;
}

// One glslang log line in the D3D form, or nothing for lines that say nothing of their own.
std::string d3dLine(const std::string& line, const std::string& name) {
    auto kind = [](const std::string& k) { return k == "ERROR" || k == "error" ? "error" : "warning"; };
    std::string k;
    size_t rest = 0;
    if (kindPrefix(line, k, rest)) {
        // "ERROR: name:12: text": the first ":<digits>: " ends the name.
        for (size_t colon = line.find(':', rest); colon != std::string::npos; colon = line.find(':', colon + 1)) {
            const size_t end = digitsEnd(line, colon + 1);
            if (end != std::string::npos && startsWith(line, end, ": "))
                return line.substr(rest, colon - rest) + "(" + line.substr(colon + 1, end - colon - 1) + ",1): " +
                       kind(k) + " X3000: " + line.substr(end + 2);
        }
    }
    // "name(3): error at column 13, text": the last such "(<digits>): " ends the name.
    for (size_t open = line.rfind('('); open != std::string::npos; open = open ? line.rfind('(', open - 1) : std::string::npos) {
        const size_t end = digitsEnd(line, open + 1);
        if (end == std::string::npos || !startsWith(line, end, "): "))
            continue;
        size_t at = end + 3;
        std::string which;
        for (const char* w : {"error", "warning"})
            if (startsWith(line, at, w) && startsWith(line, at + std::strlen(w), " at column ")) {
                which = w;
                at += std::strlen(w) + std::strlen(" at column ");
            }
        const size_t column = which.empty() ? std::string::npos : digitsEnd(line, at);
        if (column == std::string::npos || !startsWith(line, column, ", "))
            continue;
        return line.substr(0, open) + "(" + line.substr(open + 1, end - open - 1) + "," +
               line.substr(at, column - at) + "): " + which + " X3000: " + line.substr(column + 2);
    }
    if (kindPrefix(line, k, rest)) {
        // "ERROR: 1 compilation errors.  No code generated." says nothing of its own.
        const size_t count = digitsEnd(line, rest);
        if (count != std::string::npos && startsWith(line, count, " compilation error")) {
            size_t at = count + std::strlen(" compilation error");
            if (at < line.size() && line[at] == 's')
                ++at;
            if (at < line.size() && line[at] == '.')
                return {};
        }
        return name + ": " + kind(k) + " X3000: " + line.substr(rest);
    }
    return line;
}

std::string d3dMessages(const std::string& log, const std::string& name) {
    std::istringstream in(log);
    std::string line, out;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty())
            continue;
        std::string d = d3dLine(line, name);
        if (!d.empty())
            out += d + "\n";
    }
    return out;
}

uint32_t returnTypeOf(const spirv_cross::SPIRType& type) {
    switch (type.basetype) {
    case spirv_cross::SPIRType::Int:
        return D3D_RETURN_TYPE_SINT;
    case spirv_cross::SPIRType::UInt:
        return D3D_RETURN_TYPE_UINT;
    case spirv_cross::SPIRType::Float:
    case spirv_cross::SPIRType::Half:
        return D3D_RETURN_TYPE_FLOAT;
    default:
        return D3D_RETURN_TYPE_MIXED;
    }
}

uint32_t dimensionOf(const spirv_cross::SPIRType::ImageType& image) {
    switch (image.dim) {
    case spv::Dim1D:
        return image.arrayed ? D3D_SRV_DIMENSION_TEXTURE1DARRAY : D3D_SRV_DIMENSION_TEXTURE1D;
    case spv::Dim2D:
        if (image.ms)
            return image.arrayed ? D3D_SRV_DIMENSION_TEXTURE2DMSARRAY : D3D_SRV_DIMENSION_TEXTURE2DMS;
        return image.arrayed ? D3D_SRV_DIMENSION_TEXTURE2DARRAY : D3D_SRV_DIMENSION_TEXTURE2D;
    case spv::Dim3D:
        return D3D_SRV_DIMENSION_TEXTURE3D;
    case spv::DimCube:
        return image.arrayed ? D3D_SRV_DIMENSION_TEXTURECUBEARRAY : D3D_SRV_DIMENSION_TEXTURECUBE;
    case spv::DimBuffer:
        return D3D_SRV_DIMENSION_BUFFER;
    default:
        return D3D_SRV_DIMENSION_UNKNOWN;
    }
}

class Reflector {
public:
    Reflector(const std::vector<uint32_t>& spirv, std::set<std::string> byteAddress)
        : comp_(spirv), byteAddress_(std::move(byteAddress)) {}

    Reflection run() {
        const spirv_cross::ShaderResources res = comp_.get_shader_resources(comp_.get_active_interface_variables());
        Reflection r;
        for (const auto& ub : res.uniform_buffers) {
            const std::string name = blockName(ub);
            r.bindings.push_back(binding(ub, name, D3D_SIT_CBUFFER, 0));
            r.constantBuffers.push_back(constantBuffer(ub, name));
        }
        for (const auto& img : res.separate_images) {
            const auto& type = comp_.get_type(img.type_id);
            Binding b = binding(img, img.name, D3D_SIT_TEXTURE, kTextureBase);
            b.returnType = returnTypeOf(comp_.get_type(type.image.type));
            b.dimension = dimensionOf(type.image);
            b.samples = type.image.ms ? 0 : 0xFFFFFFFFu;
            r.bindings.push_back(b);
        }
        for (const auto& s : res.separate_samplers)
            r.bindings.push_back(binding(s, s.name, D3D_SIT_SAMPLER, kSamplerBase));
        for (const auto& img : res.storage_images) {
            const auto& type = comp_.get_type(img.type_id);
            Binding b = binding(img, img.name, D3D_SIT_UAV_RWTYPED, kUavBase);
            b.returnType = returnTypeOf(comp_.get_type(type.image.type));
            b.dimension = dimensionOf(type.image);
            r.bindings.push_back(b);
        }
        for (const auto& sb : res.storage_buffers)
            r.bindings.push_back(storageBuffer(sb));
        std::sort(r.bindings.begin(), r.bindings.end(), [](const Binding& a, const Binding& b) {
            return std::tie(a.type, a.bindPoint, a.name) < std::tie(b.type, b.bindPoint, b.name);
        });
        std::sort(r.constantBuffers.begin(), r.constantBuffers.end(),
                  [](const ConstantBuffer& a, const ConstantBuffer& b) { return a.name < b.name; });
        r.inputs = parameters(res.stage_inputs);
        r.outputs = parameters(res.stage_outputs);
        return r;
    }

private:
    std::string blockName(const spirv_cross::Resource& res) {
        std::string name = comp_.get_name(res.base_type_id);
        if (name.empty())
            name = res.name;
        return name == "$Global" ? "$Globals" : name;
    }

    Binding binding(const spirv_cross::Resource& res, const std::string& name, uint32_t type, uint32_t base) {
        Binding b;
        b.name = name;
        b.type = type;
        const uint32_t raw = comp_.get_decoration(res.id, spv::DecorationBinding);
        b.bindPoint = raw >= base ? raw - base : raw;
        const auto& t = comp_.get_type(res.type_id);
        b.bindCount = t.array.empty() ? 1 : std::max(1u, t.array[0]);
        return b;
    }

    ConstantBuffer constantBuffer(const spirv_cross::Resource& res, const std::string& name) {
        const auto& type = comp_.get_type(res.base_type_id);
        ConstantBuffer cb;
        cb.name = name;
        cb.size = (uint32_t(comp_.get_declared_struct_size(type)) + 15u) & ~15u;
        for (uint32_t i = 0; i < type.member_types.size(); ++i) {
            Variable v;
            v.name = comp_.get_member_name(res.base_type_id, i);
            v.offset = comp_.type_struct_member_offset(type, i);
            v.size = uint32_t(comp_.get_declared_struct_member_size(type, i));
            cb.variables.push_back(v);
        }
        return cb;
    }

    Binding storageBuffer(const spirv_cross::Resource& res) {
        const auto& type = comp_.get_type(res.base_type_id);
        const spirv_cross::Bitset flags = comp_.get_buffer_block_flags(res.id);
        const bool readOnly = flags.get(spv::DecorationNonWritable);
        const bool bytes = byteAddress_.count(res.name) != 0;
        uint32_t kind = readOnly ? (bytes ? D3D_SIT_BYTEADDRESS : D3D_SIT_STRUCTURED)
                                 : (bytes ? D3D_SIT_UAV_RWBYTEADDRESS : D3D_SIT_UAV_RWSTRUCTURED);
        Binding b = binding(res, res.name, kind, readOnly ? kTextureBase : kUavBase);
        if (!bytes && !type.member_types.empty())
            b.samples = comp_.type_struct_member_array_stride(type, 0);
        b.returnType = bytes ? 0 : D3D_RETURN_TYPE_MIXED;
        b.dimension = D3D_SRV_DIMENSION_BUFFER;
        return b;
    }

    std::vector<Parameter> parameters(const spirv_cross::SmallVector<spirv_cross::Resource>& list) {
        std::vector<Parameter> out;
        for (const auto& res : list) {
            std::string semantic = comp_.get_decoration_string(res.id, spv::DecorationHlslSemanticGOOGLE);
            if (semantic.empty())
                semantic = res.name;
            Parameter p;
            splitSemantic(semantic, &p.semantic, &p.index);
            p.location = comp_.get_decoration(res.id, spv::DecorationLocation);
            const auto& type = comp_.get_type(res.type_id);
            p.componentType = type.basetype == spirv_cross::SPIRType::Int    ? D3D_REGISTER_COMPONENT_SINT32
                              : type.basetype == spirv_cross::SPIRType::UInt ? D3D_REGISTER_COMPONENT_UINT32
                                                                              : D3D_REGISTER_COMPONENT_FLOAT32;
            p.mask = (1u << std::min(4u, type.vecsize)) - 1u;
            out.push_back(p);
        }
        std::sort(out.begin(), out.end(), [](const Parameter& a, const Parameter& b) {
            return std::tie(a.location, a.semantic, a.index) < std::tie(b.location, b.semantic, b.index);
        });
        return out;
    }

    spirv_cross::Compiler comp_;
    std::set<std::string> byteAddress_;
};

// The regular expressions of this file run on several compiler threads at once. libstdc++'s ctype
// facet fills its narrow() cache lazily, one entry per character, without a lock: fill the
// whole cache once first, so the threads only read it.
void fillNarrowCache() {
    static std::once_flag filled;
    std::call_once(filled, [] {
        const std::ctype<char>& facet = std::use_facet<std::ctype<char>>(std::locale());
        for (int c = 1; c < 256; ++c)
            facet.narrow(static_cast<char>(c), '\0');
    });
}

// SPIR-V cannot tell a byte-address buffer from a structured buffer of uint: their names
// come from the preprocessed text.
std::set<std::string> byteAddressBuffers(const std::string& text) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    auto word = [&letter](char c) { return letter(c) || isDigit(c); };
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    static const std::string kType = "ByteAddressBuffer";
    std::set<std::string> names;
    for (size_t at = text.find(kType); at != std::string::npos; at = text.find(kType, at + 1)) {
        // "ByteAddressBuffer" or "RWByteAddressBuffer" as a whole word, then spaces and a name.
        size_t start = at;
        if (start >= 2 && text.compare(start - 2, 2, "RW") == 0)
            start -= 2;
        if (start > 0 && word(text[start - 1]))
            continue;
        size_t name = at + kType.size();
        const size_t spaces = name;
        while (name < text.size() && space(text[name]))
            ++name;
        if (name == spaces || name == text.size() || !letter(text[name]))
            continue;
        size_t end = name;
        while (end < text.size() && word(text[end]))
            ++end;
        names.insert(text.substr(name, end - name));
    }
    return names;
}

std::string preambleOf(const D3D_SHADER_MACRO* defines) {
    std::string out;
    for (const D3D_SHADER_MACRO* d = defines; d && d->Name; ++d) {
        out += "#define ";
        out += d->Name;
        if (d->Definition && *d->Definition) {
            out += ' ';
            out += d->Definition;
        }
        out += '\n';
    }
    return out;
}

struct Result {
    bool ok = false;
    std::string messages;
    Container container;
};

Result compile(const char* src, size_t size, const std::string& name, const D3D_SHADER_MACRO* defines,
               ID3DInclude* include, const char* entry, const char* profile, UINT flags) {
    Result r;
    EShLanguage language = EShLangVertex;
    if (!stageOf(profile, &r.container.stage, &language)) {
        r.messages = name + ": error X3000: unknown profile '" + (profile ? profile : "") + "'\n";
        return r;
    }
    if (!entry || !*entry) {
        r.messages = name + ": error X3000: no entry point\n";
        return r;
    }
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
    // glslang's HLSL front end shares state between compiles on different threads (ThreadSanitizer
    // sees a string of its parser written and read at once): one parse at a time. The SPIR-V
    // generation and its optimiser, the larger part, run outside the lock.
    static std::mutex glslangLock;
    std::unique_lock<std::mutex> serial(glslangLock);

    const std::string preamble = preambleOf(defines);
    const char* strings[] = {src};
    const int lengths[] = {int(size)};
    const char* names[] = {name.c_str()};
    auto setUp = [&](glslang::TShader& shader) {
        shader.setStringsWithLengthsAndNames(strings, lengths, names, 1);
        shader.setPreamble(preamble.c_str());
        shader.setEntryPoint(entry);
        shader.setSourceEntryPoint(entry);
        shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
        shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
        shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
        shader.setEnvTargetHlslFunctionality1();
    };
    glslang::TShader shader(language);
    setUp(shader);
    shader.setHlslIoMapping(true);
    shader.setAutoMapBindings(true);
    shader.setShiftBinding(glslang::EResUbo, 0);
    shader.setShiftBinding(glslang::EResTexture, kTextureBase);
    shader.setShiftBinding(glslang::EResSampler, kSamplerBase);
    shader.setShiftBinding(glslang::EResUav, kUavBase);
    const auto messages = EShMessages(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl | EShMsgHlslOffsets);

    Includer includer(include);
    bool ok = shader.parse(GetDefaultResources(), 100, false, messages, includer);
    std::string log = shader.getInfoLog();
    glslang::TProgram program;
    if (ok) {
        program.addShader(&shader);
        ok = program.link(messages) && program.mapIO();
        log += program.getInfoLog();
    }
    r.messages = d3dMessages(log, name);
    if (!ok && log.find("Entry point not found") != std::string::npos)
        r.messages += name + ": error X3501: '" + entry + "': entrypoint not found\n";
    if (!ok && !includer.tooDeep().empty())
        r.messages += name + ": error X3000: includes nested deeper than " + std::to_string(Includer::kMaxDepth) +
                      " at '" + includer.tooDeep() + "'\n";
    if (!ok) {
        if (r.messages.find(": error X") == std::string::npos)
            r.messages += name + ": error X3000: compilation failed\n";
        return r;
    }
    glslang::TShader again(language);
    setUp(again);
    std::string text;
    again.preprocess(GetDefaultResources(), 100, ENoProfile, false, false, messages, &text, includer);
    serial.unlock();
    spv::SpvBuildLogger logger;
    glslang::SpvOptions options;
    options.disableOptimizer = false; // legalises HLSL (textures handed to functions)
    glslang::GlslangToSpv(*program.getIntermediate(language), r.container.spirv, &logger, &options);
    r.messages += d3dMessages(logger.getAllMessages(), name);
    r.container.flags = flags;
    try {
        r.container.reflection = Reflector(r.container.spirv, byteAddressBuffers(text)).run();
    } catch (const std::exception& e) {
        r.messages += name + ": error X3000: reflection failed: " + e.what() + "\n";
        return r;
    }
    r.ok = true;
    return r;
}

// Compiles started on each thread, for the test controls.
thread_local int threadCompiles = 0;

} // namespace

} // namespace plat::shader

int plat::testing::shader::compilesOnThisThread() {
    return plat::shader::threadCompiles;
}

HRESULT D3DCompile(LPCVOID srcData, SIZE_T srcDataSize, LPCSTR sourceName, const D3D_SHADER_MACRO* defines,
                   ID3DInclude* include, LPCSTR entrypoint, LPCSTR target, UINT flags1, UINT /*flags2*/,
                   ID3DBlob** code, ID3DBlob** errorMsgs) {
    if (code)
        *code = nullptr;
    if (errorMsgs)
        *errorMsgs = nullptr;
    if ((!srcData && srcDataSize != 0) || srcDataSize > SIZE_T(INT32_MAX))
        return E_INVALIDARG;
    plat::shader::fillNarrowCache();
    ++plat::shader::threadCompiles;
    const std::string name = sourceName ? sourceName : "";
    plat::shader::Result r = plat::shader::compile(static_cast<const char*>(srcData), srcDataSize, name, defines,
                                                   include, entrypoint, target, flags1);
    if (errorMsgs && !r.messages.empty())
        *errorMsgs = plat::shader::makeTextBlob(r.messages);
    if (!r.ok)
        return E_FAIL;
    if (code) {
        const std::vector<uint8_t> bytes = plat::shader::encode(r.container);
        *code = plat::shader::makeBlob(bytes.data(), bytes.size());
    }
    return S_OK;
}
