// Blobs and D3DReflect over the container.
#include "shader/Blob.h"
#include "shader/Container.h"

#include "plat/testing/shader.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace plat::shader {

namespace {

std::atomic<int> live{0};

template <class Iface>
class Counted : public Iface {
public:
    Counted() { live.fetch_add(1, std::memory_order_relaxed); }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Release() override {
        ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == ownId()) {
            AddRef();
            *object = static_cast<Iface*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

protected:
    virtual ~Counted() { live.fetch_sub(1, std::memory_order_relaxed); }
    virtual const IID& ownId() const = 0;

private:
    std::atomic<ULONG> refs_{1};
};

class Blob final : public Counted<ID3DBlob> {
public:
    explicit Blob(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    LPVOID GetBufferPointer() override { return bytes_.data(); }
    SIZE_T GetBufferSize() override { return bytes_.size(); }

private:
    const IID& ownId() const override { return IID_ID3D10Blob; }
    std::vector<uint8_t> bytes_;
};

class Variable final : public ID3D11ShaderReflectionVariable {
public:
    explicit Variable(const plat::shader::Variable* v) : v_(v) {}
    HRESULT GetDesc(D3D11_SHADER_VARIABLE_DESC* desc) override {
        if (!v_ || !desc)
            return E_FAIL;
        *desc = {v_->name.c_str(), v_->offset, v_->size, 0, nullptr};
        return S_OK;
    }

private:
    const plat::shader::Variable* v_;
};

class Buffer final : public ID3D11ShaderReflectionConstantBuffer {
public:
    explicit Buffer(const ConstantBuffer* cb) : cb_(cb), none_(nullptr) {
        if (cb_)
            for (const plat::shader::Variable& v : cb_->variables)
                vars_.emplace_back(&v);
    }
    HRESULT GetDesc(D3D11_SHADER_BUFFER_DESC* desc) override {
        if (!cb_ || !desc)
            return E_FAIL;
        *desc = {cb_->name.c_str(), 0, UINT(cb_->variables.size()), cb_->size, 0};
        return S_OK;
    }
    ID3D11ShaderReflectionVariable* GetVariableByIndex(UINT index) override {
        return index < vars_.size() ? &vars_[index] : &none_;
    }
    ID3D11ShaderReflectionVariable* GetVariableByName(LPCSTR name) override {
        if (cb_ && name)
            for (size_t i = 0; i < vars_.size(); ++i)
                if (cb_->variables[i].name == name)
                    return &vars_[i];
        return &none_;
    }

private:
    const ConstantBuffer* cb_;
    std::vector<Variable> vars_;
    Variable none_;
};

void fill(const Parameter& p, D3D11_SIGNATURE_PARAMETER_DESC* desc) {
    *desc = {};
    desc->SemanticName = p.semantic.c_str();
    desc->SemanticIndex = p.index;
    desc->Register = p.location;
    desc->ComponentType = D3D_REGISTER_COMPONENT_TYPE(p.componentType);
    desc->Mask = BYTE(p.mask);
    desc->ReadWriteMask = BYTE(p.mask);
}

class ShaderReflection final : public Counted<ID3D11ShaderReflection> {
public:
    explicit ShaderReflection(Container c) : c_(std::move(c)), none_(nullptr) {
        for (const ConstantBuffer& cb : c_.reflection.constantBuffers)
            buffers_.push_back(std::make_unique<Buffer>(&cb));
    }

    HRESULT GetDesc(D3D11_SHADER_DESC* desc) override {
        if (!desc)
            return E_INVALIDARG;
        static const UINT kVersionType[] = {D3D11_SHVER_VERTEX_SHADER, D3D11_SHVER_PIXEL_SHADER,
                                            D3D11_SHVER_GEOMETRY_SHADER, D3D11_SHVER_HULL_SHADER,
                                            D3D11_SHVER_DOMAIN_SHADER, D3D11_SHVER_COMPUTE_SHADER};
        const Reflection& r = c_.reflection;
        *desc = {};
        desc->Version = kVersionType[UINT(c_.stage)] << 16 | 0x50;
        desc->Creator = "Brackenmoor platform HLSL compiler";
        desc->Flags = c_.flags;
        desc->ConstantBuffers = UINT(r.constantBuffers.size());
        desc->BoundResources = UINT(r.bindings.size());
        desc->InputParameters = UINT(r.inputs.size());
        desc->OutputParameters = UINT(r.outputs.size());
        return S_OK;
    }
    ID3D11ShaderReflectionConstantBuffer* GetConstantBufferByIndex(UINT index) override {
        return index < buffers_.size() ? buffers_[index].get() : &none_;
    }
    ID3D11ShaderReflectionConstantBuffer* GetConstantBufferByName(LPCSTR name) override {
        const auto& list = c_.reflection.constantBuffers;
        for (size_t i = 0; name && i < list.size(); ++i)
            if (list[i].name == name)
                return buffers_[i].get();
        return &none_;
    }
    HRESULT GetResourceBindingDesc(UINT index, D3D11_SHADER_INPUT_BIND_DESC* desc) override {
        const auto& list = c_.reflection.bindings;
        if (!desc || index >= list.size())
            return E_INVALIDARG;
        const Binding& b = list[index];
        *desc = {b.name.c_str(),
                 D3D_SHADER_INPUT_TYPE(b.type),
                 b.bindPoint,
                 b.bindCount,
                 b.flags,
                 D3D_RESOURCE_RETURN_TYPE(b.returnType),
                 D3D_SRV_DIMENSION(b.dimension),
                 b.samples};
        return S_OK;
    }
    HRESULT GetResourceBindingDescByName(LPCSTR name, D3D11_SHADER_INPUT_BIND_DESC* desc) override {
        const auto& list = c_.reflection.bindings;
        for (size_t i = 0; name && i < list.size(); ++i)
            if (list[i].name == name)
                return GetResourceBindingDesc(UINT(i), desc);
        return E_INVALIDARG;
    }
    HRESULT GetInputParameterDesc(UINT index, D3D11_SIGNATURE_PARAMETER_DESC* desc) override {
        return parameter(c_.reflection.inputs, index, desc);
    }
    HRESULT GetOutputParameterDesc(UINT index, D3D11_SIGNATURE_PARAMETER_DESC* desc) override {
        return parameter(c_.reflection.outputs, index, desc);
    }

private:
    const IID& ownId() const override { return IID_ID3D11ShaderReflection; }
    static HRESULT parameter(const std::vector<Parameter>& list, UINT index, D3D11_SIGNATURE_PARAMETER_DESC* desc) {
        if (!desc || index >= list.size())
            return E_INVALIDARG;
        fill(list[index], desc);
        return S_OK;
    }

    Container c_;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    Buffer none_;
};

} // namespace

ID3DBlob* makeBlob(const void* bytes, size_t size) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    return new Blob(std::vector<uint8_t>(b, b + size));
}

ID3DBlob* makeTextBlob(const std::string& text) {
    return makeBlob(text.c_str(), text.size() + 1);
}

} // namespace plat::shader

int plat::testing::shader::liveObjects() {
    return plat::shader::live.load(std::memory_order_relaxed);
}

HRESULT D3DCreateBlob(SIZE_T size, ID3DBlob** blob) {
    if (!blob)
        return E_INVALIDARG;
    *blob = new (std::nothrow) plat::shader::Blob(std::vector<uint8_t>(size, 0));
    return *blob ? S_OK : E_OUTOFMEMORY;
}

HRESULT D3DReflect(LPCVOID srcData, SIZE_T srcDataSize, REFIID iid, void** reflector) {
    if (!reflector)
        return E_INVALIDARG;
    *reflector = nullptr;
    if (iid != IID_ID3D11ShaderReflection)
        return E_NOINTERFACE;
    std::optional<plat::shader::Container> c = plat::shader::decode(srcData, srcDataSize);
    if (!c)
        return E_INVALIDARG;
    *reflector = static_cast<ID3D11ShaderReflection*>(new plat::shader::ShaderReflection(std::move(*c)));
    return S_OK;
}
