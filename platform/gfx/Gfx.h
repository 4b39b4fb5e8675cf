// Shared inner parts of the DXGI and Direct3D front: object kinds and their live counts,
// the journal, the present counter and the latency setting.
#pragma once

#include "plat/d3d11.h"

#include <atomic>
#include <string>

namespace plat::gfx {

enum class Kind {
    Factory,
    Adapter,
    Output,
    SwapChain,
    Device,
    Context,
    Buffer,
    Texture2D,
    RenderTargetView,
    DepthStencilView,
    ShaderResourceView,
    Query,
    Texture1D,
    Texture3D,
    UnorderedAccessView,
    SamplerState,
    RasterizerState,
    BlendState,
    DepthStencilState,
    InputLayout,
    VertexShader,
    HullShader,
    DomainShader,
    GeometryShader,
    PixelShader,
    ComputeShader,
    Count
};

// The interface name of a kind ("ID3D11Texture2D").
const char* kindName(Kind kind);
void countCreated(Kind kind);
void countDestroyed(Kind kind);

// Journal lines: "D3D11 ERROR: <text>", "D3D11 WARNING: <text>", "DXGI ERROR: <text>"...
void journalError(const std::string& text, const char* source = "D3D11");
void journalWarning(const std::string& text, const char* source = "D3D11");

// Presents of every swap chain so far; the latency in presents.
long long presents();
void countPresent();
long long latency();
// S_OK while devices work, else the reason they were removed for.
HRESULT removedReason();
// Row pitch alignment of mapped texture rows.
UINT pitchAlign();

// The base of every object: atomic reference count and live count of its kind.
template <class Iface>
class Object : public Iface {
public:
    ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Release() override {
        ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }
    ULONG references() const { return refs_.load(std::memory_order_acquire); }
    // AddRef unless the count already reached zero (the object is being destroyed).
    bool tryAddReference() {
        ULONG count = refs_.load(std::memory_order_relaxed);
        while (count != 0)
            if (refs_.compare_exchange_weak(count, count + 1, std::memory_order_relaxed))
                return true;
        return false;
    }
    const std::atomic<ULONG>& referenceCount() const { return refs_; }
    Kind kind() const { return kind_; }

protected:
    explicit Object(Kind kind) : kind_(kind) { countCreated(kind); }
    ~Object() override { countDestroyed(kind_); }

private:
    std::atomic<ULONG> refs_{1};
    Kind kind_;
};

// QueryInterface answer: the pointer, AddRef'd.
template <class T>
HRESULT answer(T* object, void** out) {
    object->AddRef();
    *out = object;
    return S_OK;
}

} // namespace plat::gfx
