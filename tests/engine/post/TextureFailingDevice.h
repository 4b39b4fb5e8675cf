// A Direct3D device double for the post-effect tests (the GPU out of memory).
#pragma once

#include <plat/d3d11.h>

namespace posttest {

// The real device, except that 2D textures fail while `failing` is set, and buffers while
// `buffersFailing` is. It does not own the real device and keeps no count of its own (it lives
// on the test's stack).
class TextureFailingDevice final : public ID3D11Device {
public:
    explicit TextureFailingDevice(ID3D11Device* real) : real_(real) {}
    bool failing = true;
    bool buffersFailing = false;

    HRESULT QueryInterface(REFIID riid, void** object) override { return real_->QueryInterface(riid, object); }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT CreateBuffer(const D3D11_BUFFER_DESC* d, const D3D11_SUBRESOURCE_DATA* i, ID3D11Buffer** b) override {
        if (!buffersFailing)
            return real_->CreateBuffer(d, i, b);
        if (b)
            *b = nullptr;
        return E_OUTOFMEMORY;
    }
    HRESULT CreateTexture1D(const D3D11_TEXTURE1D_DESC* d, const D3D11_SUBRESOURCE_DATA* i,
                            ID3D11Texture1D** t) override {
        return real_->CreateTexture1D(d, i, t);
    }
    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* d, const D3D11_SUBRESOURCE_DATA* i,
                            ID3D11Texture2D** t) override {
        if (!failing)
            return real_->CreateTexture2D(d, i, t);
        if (t)
            *t = nullptr;
        return E_OUTOFMEMORY;
    }
    HRESULT CreateTexture3D(const D3D11_TEXTURE3D_DESC* d, const D3D11_SUBRESOURCE_DATA* i,
                            ID3D11Texture3D** t) override {
        return real_->CreateTexture3D(d, i, t);
    }
    HRESULT CreateShaderResourceView(ID3D11Resource* r, const D3D11_SHADER_RESOURCE_VIEW_DESC* d,
                                     ID3D11ShaderResourceView** v) override {
        return real_->CreateShaderResourceView(r, d, v);
    }
    HRESULT CreateUnorderedAccessView(ID3D11Resource* r, const D3D11_UNORDERED_ACCESS_VIEW_DESC* d,
                                      ID3D11UnorderedAccessView** v) override {
        return real_->CreateUnorderedAccessView(r, d, v);
    }
    HRESULT CreateRenderTargetView(ID3D11Resource* r, const D3D11_RENDER_TARGET_VIEW_DESC* d,
                                   ID3D11RenderTargetView** v) override {
        return real_->CreateRenderTargetView(r, d, v);
    }
    HRESULT CreateDepthStencilView(ID3D11Resource* r, const D3D11_DEPTH_STENCIL_VIEW_DESC* d,
                                   ID3D11DepthStencilView** v) override {
        return real_->CreateDepthStencilView(r, d, v);
    }
    HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* e, UINT n, const void* c, SIZE_T l,
                              ID3D11InputLayout** o) override {
        return real_->CreateInputLayout(e, n, c, l, o);
    }
    HRESULT CreateVertexShader(const void* c, SIZE_T l, ID3D11ClassLinkage* k, ID3D11VertexShader** s) override {
        return real_->CreateVertexShader(c, l, k, s);
    }
    HRESULT CreateHullShader(const void* c, SIZE_T l, ID3D11ClassLinkage* k, ID3D11HullShader** s) override {
        return real_->CreateHullShader(c, l, k, s);
    }
    HRESULT CreateDomainShader(const void* c, SIZE_T l, ID3D11ClassLinkage* k, ID3D11DomainShader** s) override {
        return real_->CreateDomainShader(c, l, k, s);
    }
    HRESULT CreateGeometryShader(const void* c, SIZE_T l, ID3D11ClassLinkage* k,
                                 ID3D11GeometryShader** s) override {
        return real_->CreateGeometryShader(c, l, k, s);
    }
    HRESULT CreatePixelShader(const void* c, SIZE_T l, ID3D11ClassLinkage* k, ID3D11PixelShader** s) override {
        return real_->CreatePixelShader(c, l, k, s);
    }
    HRESULT CreateComputeShader(const void* c, SIZE_T l, ID3D11ClassLinkage* k, ID3D11ComputeShader** s) override {
        return real_->CreateComputeShader(c, l, k, s);
    }
    HRESULT CreateBlendState(const D3D11_BLEND_DESC* d, ID3D11BlendState** s) override {
        return real_->CreateBlendState(d, s);
    }
    HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* d, ID3D11DepthStencilState** s) override {
        return real_->CreateDepthStencilState(d, s);
    }
    HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* d, ID3D11RasterizerState** s) override {
        return real_->CreateRasterizerState(d, s);
    }
    HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* d, ID3D11SamplerState** s) override {
        return real_->CreateSamplerState(d, s);
    }
    HRESULT CreateQuery(const D3D11_QUERY_DESC* d, ID3D11Query** q) override { return real_->CreateQuery(d, q); }
    HRESULT CreatePredicate(const D3D11_QUERY_DESC* d, ID3D11Predicate** p) override {
        return real_->CreatePredicate(d, p);
    }
    HRESULT CheckFeatureSupport(D3D11_FEATURE f, void* d, UINT s) override {
        return real_->CheckFeatureSupport(f, d, s);
    }
    void GetImmediateContext(ID3D11DeviceContext** c) override { real_->GetImmediateContext(c); }
    D3D_FEATURE_LEVEL GetFeatureLevel() override { return real_->GetFeatureLevel(); }
    UINT GetCreationFlags() override { return real_->GetCreationFlags(); }
    HRESULT GetDeviceRemovedReason() override { return real_->GetDeviceRemovedReason(); }
    HRESULT SetExceptionMode(UINT f) override { return real_->SetExceptionMode(f); }
    UINT GetExceptionMode() override { return real_->GetExceptionMode(); }

private:
    ID3D11Device* real_;
};

} // namespace posttest
