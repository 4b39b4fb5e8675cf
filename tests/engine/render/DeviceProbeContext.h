// An immediate context that stands between a render device and the real context: it
// forwards every call (or, without a real context, does nothing and maps scratch memory),
// can write each call's name and its leading integer arguments to a list, and checks that
// the device's use lock is held exactly once during every call.
#pragma once

#include <plat/d3d11.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace deviceprobe {

class ProbeContext final : public ID3D11DeviceContext {
public:
    // inner may be null: calls are then dropped and Map hands out scratch memory.
    explicit ProbeContext(ID3D11DeviceContext* inner) : inner_(inner) {
        if (inner_)
            inner_->AddRef();
    }

    // Calls made since the last clear, as "Name(a,b,...)".
    std::vector<std::string> calls;
    bool record = true;
    // The next failMaps calls of Map fail with E_FAIL.
    int failMaps = 0;
    // The depth of the device's use lock; every context call must see exactly 1.
    std::function<int()> lockDepth;
    // Calls that saw another depth.
    std::vector<std::string> unlockedCalls;

    // The memory that Map hands out without a real context (16 MiB, made on first use).
    std::vector<uint8_t>& scratch() {
        if (scratch_.empty())
            scratch_.resize(16u << 20);
        return scratch_;
    }

    size_t count(const std::string& prefix) const {
        size_t n = 0;
        for (const std::string& call : calls)
            if (call.compare(0, prefix.size(), prefix) == 0)
                ++n;
        return n;
    }

    // IUnknown and the device-child calls are not context work: no lock is expected.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (inner_)
            return inner_->QueryInterface(riid, object);
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    void GetDevice(ID3D11Device** device) override {
        if (inner_)
            inner_->GetDevice(device);
        else
            *device = nullptr;
    }
    HRESULT GetPrivateData(REFGUID guid, UINT* size, void* data) override {
        return inner_ ? inner_->GetPrivateData(guid, size, data) : E_FAIL;
    }
    HRESULT SetPrivateData(REFGUID guid, UINT size, const void* data) override {
        return inner_ ? inner_->SetPrivateData(guid, size, data) : S_OK;
    }

#define PROBE_CALL(name, args, ...)                                                                            \
    note(#name, {__VA_ARGS__});                                                                               \
    if (inner_)                                                                                               \
        inner_->name args;

    void Begin(ID3D11Asynchronous* a) override { PROBE_CALL(Begin, (a)) }
    void End(ID3D11Asynchronous* a) override { PROBE_CALL(End, (a)) }
    HRESULT GetData(ID3D11Asynchronous* a, void* data, UINT size, UINT flags) override {
        note("GetData", {});
        return inner_ ? inner_->GetData(a, data, size, flags) : S_OK;
    }
    void SetPredication(ID3D11Predicate* p, BOOL v) override { PROBE_CALL(SetPredication, (p, v)) }
    void GetPredication(ID3D11Predicate** p, BOOL* v) override { PROBE_CALL(GetPredication, (p, v)) }

#define PROBE_STAGE(P, Shader)                                                                                 \
    void P##SetShader(Shader* s, ID3D11ClassInstance* const* i, UINT n) override {                            \
        PROBE_CALL(P##SetShader, (s, i, n), s ? 1u : 0u)                                                      \
    }                                                                                                         \
    void P##GetShader(Shader** s, ID3D11ClassInstance** i, UINT* n) override { PROBE_CALL(P##GetShader, (s, i, n)) } \
    void P##SetConstantBuffers(UINT a, UINT n, ID3D11Buffer* const* b) override {                             \
        PROBE_CALL(P##SetConstantBuffers, (a, n, b), a, n)                                                    \
    }                                                                                                         \
    void P##GetConstantBuffers(UINT a, UINT n, ID3D11Buffer** b) override {                                   \
        PROBE_CALL(P##GetConstantBuffers, (a, n, b), a, n)                                                    \
    }                                                                                                         \
    void P##SetShaderResources(UINT a, UINT n, ID3D11ShaderResourceView* const* v) override {                 \
        PROBE_CALL(P##SetShaderResources, (a, n, v), a, n)                                                    \
    }                                                                                                         \
    void P##GetShaderResources(UINT a, UINT n, ID3D11ShaderResourceView** v) override {                       \
        PROBE_CALL(P##GetShaderResources, (a, n, v), a, n)                                                    \
    }                                                                                                         \
    void P##SetSamplers(UINT a, UINT n, ID3D11SamplerState* const* s) override {                              \
        PROBE_CALL(P##SetSamplers, (a, n, s), a, n)                                                           \
    }                                                                                                         \
    void P##GetSamplers(UINT a, UINT n, ID3D11SamplerState** s) override { PROBE_CALL(P##GetSamplers, (a, n, s), a, n) }

    PROBE_STAGE(VS, ID3D11VertexShader)
    PROBE_STAGE(HS, ID3D11HullShader)
    PROBE_STAGE(DS, ID3D11DomainShader)
    PROBE_STAGE(GS, ID3D11GeometryShader)
    PROBE_STAGE(PS, ID3D11PixelShader)
    PROBE_STAGE(CS, ID3D11ComputeShader)
#undef PROBE_STAGE

    void CSSetUnorderedAccessViews(UINT a, UINT n, ID3D11UnorderedAccessView* const* v, const UINT* c) override {
        PROBE_CALL(CSSetUnorderedAccessViews, (a, n, v, c), a, n)
    }
    void CSGetUnorderedAccessViews(UINT a, UINT n, ID3D11UnorderedAccessView** v) override {
        PROBE_CALL(CSGetUnorderedAccessViews, (a, n, v), a, n)
    }
    void IASetInputLayout(ID3D11InputLayout* l) override { PROBE_CALL(IASetInputLayout, (l), l ? 1u : 0u) }
    void IAGetInputLayout(ID3D11InputLayout** l) override { PROBE_CALL(IAGetInputLayout, (l)) }
    void IASetVertexBuffers(UINT a, UINT n, ID3D11Buffer* const* b, const UINT* s, const UINT* o) override {
        PROBE_CALL(IASetVertexBuffers, (a, n, b, s, o), a, n, b[0] ? 1u : 0u, s[0])
    }
    void IAGetVertexBuffers(UINT a, UINT n, ID3D11Buffer** b, UINT* s, UINT* o) override {
        PROBE_CALL(IAGetVertexBuffers, (a, n, b, s, o), a, n)
    }
    void IASetIndexBuffer(ID3D11Buffer* b, DXGI_FORMAT f, UINT o) override {
        PROBE_CALL(IASetIndexBuffer, (b, f, o), b ? 1u : 0u, static_cast<UINT>(f))
    }
    void IAGetIndexBuffer(ID3D11Buffer** b, DXGI_FORMAT* f, UINT* o) override { PROBE_CALL(IAGetIndexBuffer, (b, f, o)) }
    void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY t) override {
        PROBE_CALL(IASetPrimitiveTopology, (t), static_cast<UINT>(t))
    }
    void IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY* t) override { PROBE_CALL(IAGetPrimitiveTopology, (t)) }
    void RSSetState(ID3D11RasterizerState* s) override { PROBE_CALL(RSSetState, (s), s ? 1u : 0u) }
    void RSGetState(ID3D11RasterizerState** s) override { PROBE_CALL(RSGetState, (s)) }
    void RSSetViewports(UINT n, const D3D11_VIEWPORT* v) override { PROBE_CALL(RSSetViewports, (n, v), n) }
    void RSGetViewports(UINT* n, D3D11_VIEWPORT* v) override { PROBE_CALL(RSGetViewports, (n, v)) }
    void RSSetScissorRects(UINT n, const D3D11_RECT* r) override { PROBE_CALL(RSSetScissorRects, (n, r), n) }
    void RSGetScissorRects(UINT* n, D3D11_RECT* r) override { PROBE_CALL(RSGetScissorRects, (n, r)) }
    void OMSetRenderTargets(UINT n, ID3D11RenderTargetView* const* t, ID3D11DepthStencilView* d) override {
        PROBE_CALL(OMSetRenderTargets, (n, t, d), n, d ? 1u : 0u)
    }
    void OMSetRenderTargetsAndUnorderedAccessViews(UINT n, ID3D11RenderTargetView* const* t, ID3D11DepthStencilView* d,
                                                   UINT start, UINT u, ID3D11UnorderedAccessView* const* v,
                                                   const UINT* counts) override {
        PROBE_CALL(OMSetRenderTargetsAndUnorderedAccessViews, (n, t, d, start, u, v, counts), n, d ? 1u : 0u, u)
    }
    void OMGetRenderTargets(UINT n, ID3D11RenderTargetView** t, ID3D11DepthStencilView** d) override {
        PROBE_CALL(OMGetRenderTargets, (n, t, d), n)
    }
    void OMSetBlendState(ID3D11BlendState* s, const FLOAT f[4], UINT m) override {
        PROBE_CALL(OMSetBlendState, (s, f, m), s ? 1u : 0u, m)
    }
    void OMGetBlendState(ID3D11BlendState** s, FLOAT f[4], UINT* m) override { PROBE_CALL(OMGetBlendState, (s, f, m)) }
    void OMSetDepthStencilState(ID3D11DepthStencilState* s, UINT r) override {
        PROBE_CALL(OMSetDepthStencilState, (s, r), s ? 1u : 0u, r)
    }
    void OMGetDepthStencilState(ID3D11DepthStencilState** s, UINT* r) override {
        PROBE_CALL(OMGetDepthStencilState, (s, r))
    }
    void Draw(UINT c, UINT s) override { PROBE_CALL(Draw, (c, s), c, s) }
    void DrawIndexed(UINT c, UINT s, INT b) override { PROBE_CALL(DrawIndexed, (c, s, b), c, s) }
    void DrawInstanced(UINT c, UINT n, UINT s, UINT i) override { PROBE_CALL(DrawInstanced, (c, n, s, i), c, n, s, i) }
    void DrawIndexedInstanced(UINT c, UINT n, UINT s, INT b, UINT i) override {
        PROBE_CALL(DrawIndexedInstanced, (c, n, s, b, i), c, n, s, i)
    }
    void Dispatch(UINT x, UINT y, UINT z) override { PROBE_CALL(Dispatch, (x, y, z), x, y, z) }
    HRESULT Map(ID3D11Resource* r, UINT s, D3D11_MAP t, UINT f, D3D11_MAPPED_SUBRESOURCE* m) override {
        note("Map", {s, static_cast<UINT>(t), f});
        if (failMaps > 0) {
            --failMaps;
            return E_FAIL;
        }
        if (inner_)
            return inner_->Map(r, s, t, f, m);
        m->pData = scratch().data();
        m->RowPitch = m->DepthPitch = 0;
        return S_OK;
    }
    void Unmap(ID3D11Resource* r, UINT s) override { PROBE_CALL(Unmap, (r, s), s) }
    void UpdateSubresource(ID3D11Resource* d, UINT s, const D3D11_BOX* b, const void* p, UINT rp, UINT dp) override {
        PROBE_CALL(UpdateSubresource, (d, s, b, p, rp, dp), s, rp, dp)
    }
    void CopyResource(ID3D11Resource* d, ID3D11Resource* s) override { PROBE_CALL(CopyResource, (d, s)) }
    void CopySubresourceRegion(ID3D11Resource* d, UINT ds, UINT x, UINT y, UINT z, ID3D11Resource* s, UINT ss,
                               const D3D11_BOX* b) override {
        PROBE_CALL(CopySubresourceRegion, (d, ds, x, y, z, s, ss, b))
    }
    void GenerateMips(ID3D11ShaderResourceView* v) override { PROBE_CALL(GenerateMips, (v)) }
    void ClearRenderTargetView(ID3D11RenderTargetView* v, const FLOAT c[4]) override {
        PROBE_CALL(ClearRenderTargetView, (v, c))
    }
    void ClearDepthStencilView(ID3D11DepthStencilView* v, UINT f, FLOAT d, UINT8 s) override {
        PROBE_CALL(ClearDepthStencilView, (v, f, d, s), f, s)
    }
    void ClearUnorderedAccessViewUint(ID3D11UnorderedAccessView* v, const UINT c[4]) override {
        PROBE_CALL(ClearUnorderedAccessViewUint, (v, c), c[0], c[1], c[2], c[3])
    }
    void ClearUnorderedAccessViewFloat(ID3D11UnorderedAccessView* v, const FLOAT c[4]) override {
        PROBE_CALL(ClearUnorderedAccessViewFloat, (v, c))
    }
    void ClearState() override { PROBE_CALL(ClearState, ()) }
    void Flush() override { PROBE_CALL(Flush, ()) }
#undef PROBE_CALL

private:
    ~ProbeContext() override {
        if (inner_)
            inner_->Release();
    }

    void note(const char* name, std::initializer_list<UINT> args) {
        if (lockDepth) {
            const int depth = lockDepth();
            if (depth != 1)
                unlockedCalls.push_back(std::string(name) + " at lock depth " + std::to_string(depth));
        }
        if (!record)
            return;
        std::string call = std::string(name) + "(";
        bool firstArg = true;
        for (UINT a : args) {
            call += (firstArg ? "" : ",") + std::to_string(a);
            firstArg = false;
        }
        calls.push_back(call + ")");
    }

    ID3D11DeviceContext* inner_;
    std::atomic<ULONG> refs_{1};
    std::vector<uint8_t> scratch_;
};

} // namespace deviceprobe
