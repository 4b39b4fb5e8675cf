// Shader objects and input layouts: the bytecode container is checked and kept with its
// reflection; a layout is matched with the input signature of its vertex shader.
#include "gfx/Objects.h"

#include "gfx/gl/GlDevice.h"

#include <cctype>
#include <cstring>

namespace plat::gfx {

template <class Iface>
HRESULT ShaderObject<Iface>::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ID3D11DeviceChild || riid == iidOf<Iface>())
        return answer(static_cast<Iface*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
}

template class ShaderObject<ID3D11VertexShader>;
template class ShaderObject<ID3D11HullShader>;
template class ShaderObject<ID3D11DomainShader>;
template class ShaderObject<ID3D11GeometryShader>;
template class ShaderObject<ID3D11PixelShader>;
template class ShaderObject<ID3D11ComputeShader>;

const ShaderCore* shaderOf(ID3D11DeviceChild* shader) {
    return dynamic_cast<const ShaderCore*>(shader);
}

std::string InputLayout::keyOf(const std::vector<InputElement>& elements) {
    std::string key;
    for (const InputElement& e : elements)
        key += e.semantic + "/" + std::to_string(e.semanticIndex) + "/" + std::to_string(e.format) + "/" +
               std::to_string(e.slot) + "/" + std::to_string(e.offset) + "/" + std::to_string(e.perInstance) + "/" +
               std::to_string(e.stepRate) + ";";
    return key;
}

HRESULT InputLayout::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ID3D11DeviceChild || riid == IID_ID3D11InputLayout)
        return answer(static_cast<ID3D11InputLayout*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
}

namespace {

const char* stageName(shader::Stage stage) {
    switch (stage) {
    case shader::Stage::Vertex:
        return "vertex";
    case shader::Stage::Pixel:
        return "pixel";
    case shader::Stage::Geometry:
        return "geometry";
    case shader::Stage::Hull:
        return "hull";
    case shader::Stage::Domain:
        return "domain";
    case shader::Stage::Compute:
        return "compute";
    }
    return "?";
}

HRESULT refuseShader(const char* call, const std::string& reason) {
    journalError(std::string(call) + ": " + reason);
    return E_INVALIDARG;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

template <class Iface>
HRESULT Device::createShader(Kind kind, shader::Stage stage, const void* bytecode, SIZE_T length,
                             ID3D11ClassLinkage* linkage, Iface** out) {
    const char* call = kindName(kind);
    if (out)
        *out = nullptr;
    if (!bytecode || length == 0)
        return refuseShader(call, "no bytecode");
    if (linkage)
        return refuseShader(call, "class linkage is not supported");
    std::optional<shader::Container> program = shader::decode(bytecode, length);
    if (!program)
        return refuseShader(call, "the bytecode is not a shader container");
    if (program->stage != stage)
        return refuseShader(call, std::string("the bytecode is a ") + stageName(program->stage) + " shader, not a " +
                                      stageName(stage) + " shader");
    std::string why;
    std::shared_ptr<const shader::GlslStage> glsl = gl::GlDevice::translations().get(bytecode, length, &why);
    if (!glsl)
        return refuseShader(call, "the program cannot run on this device: " + why);
    if (!out)
        return S_FALSE;
    const auto* bytes = static_cast<const uint8_t*>(bytecode);
    auto* made = new ShaderObject<Iface>(kind, state_, std::vector<uint8_t>(bytes, bytes + length), std::move(*program));
    made->glsl = std::move(glsl);
    *out = made;
    return S_OK;
}

HRESULT Device::CreateVertexShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                   ID3D11VertexShader** shader) {
    const CallInFlight inFlight(*this, "CreateVertexShader");
    return createShader(Kind::VertexShader, shader::Stage::Vertex, bytecode, length, linkage, shader);
}

HRESULT Device::CreateHullShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                 ID3D11HullShader** shader) {
    const CallInFlight inFlight(*this, "CreateHullShader");
    return createShader(Kind::HullShader, shader::Stage::Hull, bytecode, length, linkage, shader);
}

HRESULT Device::CreateDomainShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                   ID3D11DomainShader** shader) {
    const CallInFlight inFlight(*this, "CreateDomainShader");
    return createShader(Kind::DomainShader, shader::Stage::Domain, bytecode, length, linkage, shader);
}

HRESULT Device::CreateGeometryShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                     ID3D11GeometryShader** shader) {
    const CallInFlight inFlight(*this, "CreateGeometryShader");
    return createShader(Kind::GeometryShader, shader::Stage::Geometry, bytecode, length, linkage, shader);
}

HRESULT Device::CreatePixelShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                  ID3D11PixelShader** shader) {
    const CallInFlight inFlight(*this, "CreatePixelShader");
    return createShader(Kind::PixelShader, shader::Stage::Pixel, bytecode, length, linkage, shader);
}

HRESULT Device::CreateComputeShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                    ID3D11ComputeShader** shader) {
    const CallInFlight inFlight(*this, "CreateComputeShader");
    return createShader(Kind::ComputeShader, shader::Stage::Compute, bytecode, length, linkage, shader);
}

HRESULT Device::CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT numElements, const void* bytecode,
                                  SIZE_T length, ID3D11InputLayout** layout) {
    const CallInFlight inFlight(*this, "CreateInputLayout");
    static const char* call = "CreateInputLayout";
    if (layout)
        *layout = nullptr;
    if ((numElements && !elements) || numElements > D3D11_IA_VERTEX_INPUT_STRUCTURE_ELEMENT_COUNT)
        return refuseShader(call, "element count " + std::to_string(numElements));
    if (!bytecode || length == 0)
        return refuseShader(call, "no vertex shader bytecode");
    std::optional<shader::Container> program = shader::decode(bytecode, length);
    if (!program || program->stage != shader::Stage::Vertex)
        return refuseShader(call, "the bytecode is not a vertex shader container");

    std::vector<InputElement> made;
    UINT nextOffset[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    for (UINT i = 0; i < numElements; ++i) {
        const D3D11_INPUT_ELEMENT_DESC& e = elements[i];
        const std::string where = "element " + std::to_string(i);
        if (!e.SemanticName || !*e.SemanticName)
            return refuseShader(call, where + " has no semantic");
        if (e.InputSlot >= D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT)
            return refuseShader(call, where + " uses slot " + std::to_string(e.InputSlot));
        const UINT bytes = formatInfo(e.Format).bytes;
        if (!bytes || formatInfo(e.Format).block != 1)
            return refuseShader(call, where + " has format " + std::to_string(e.Format) + ", not a vertex format");
        if (e.InputSlotClass != D3D11_INPUT_PER_VERTEX_DATA && e.InputSlotClass != D3D11_INPUT_PER_INSTANCE_DATA)
            return refuseShader(call, where + " has an unknown input class");
        if (e.InputSlotClass == D3D11_INPUT_PER_VERTEX_DATA && e.InstanceDataStepRate != 0)
            return refuseShader(call, where + " is per vertex with a step rate");
        InputElement element;
        element.semantic = e.SemanticName;
        element.semanticIndex = e.SemanticIndex;
        element.format = e.Format;
        element.slot = e.InputSlot;
        element.offset = e.AlignedByteOffset == D3D11_APPEND_ALIGNED_ELEMENT ? nextOffset[e.InputSlot] : e.AlignedByteOffset;
        element.perInstance = e.InputSlotClass == D3D11_INPUT_PER_INSTANCE_DATA;
        element.stepRate = e.InstanceDataStepRate;
        nextOffset[e.InputSlot] = element.offset + bytes;
        for (const InputElement& other : made)
            if (equalsIgnoringCase(other.semantic, element.semantic) && other.semanticIndex == element.semanticIndex)
                return refuseShader(call, where + " repeats " + element.semantic + std::to_string(element.semanticIndex));
        made.push_back(std::move(element));
    }
    // Every input the shader reads (system values aside) must come from an element.
    for (const shader::Parameter& input : program->reflection.inputs) {
        if (input.semantic.compare(0, 3, "SV_") == 0)
            continue;
        bool found = false;
        for (const InputElement& element : made)
            found = found || (equalsIgnoringCase(element.semantic, input.semantic) && element.semanticIndex == input.index);
        if (!found)
            return refuseShader(call, "the shader reads " + input.semantic + std::to_string(input.index) +
                                          ", which no element gives");
    }
    if (!layout)
        return S_FALSE;
    *layout = new InputLayout(state_, std::move(made), program->reflection.inputs);
    return S_OK;
}

} // namespace plat::gfx
