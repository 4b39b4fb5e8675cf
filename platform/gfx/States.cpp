// Sampler, rasterizer, blend and depth-stencil states, and the defaults used where none is bound.
#include "gfx/Objects.h"

namespace plat::gfx {

template <class Iface, class Desc>
HRESULT StateObject<Iface, Desc>::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ID3D11DeviceChild || riid == iidOf<Iface>())
        return answer(static_cast<Iface*>(this), object);
    *object = nullptr;
    return E_NOINTERFACE;
}

template class StateObject<ID3D11SamplerState, D3D11_SAMPLER_DESC>;
template class StateObject<ID3D11RasterizerState, D3D11_RASTERIZER_DESC>;
template class StateObject<ID3D11BlendState, D3D11_BLEND_DESC>;
template class StateObject<ID3D11DepthStencilState, D3D11_DEPTH_STENCIL_DESC>;

const D3D11_RASTERIZER_DESC& defaultRasterizerDesc() {
    static const D3D11_RASTERIZER_DESC desc{D3D11_FILL_SOLID, D3D11_CULL_BACK, FALSE, 0, 0.0f, 0.0f, TRUE, FALSE, FALSE,
                                            FALSE};
    return desc;
}

const D3D11_BLEND_DESC& defaultBlendDesc() {
    static const D3D11_BLEND_DESC desc = [] {
        D3D11_BLEND_DESC d{};
        for (auto& target : d.RenderTarget)
            target = {FALSE,
                      D3D11_BLEND_ONE,
                      D3D11_BLEND_ZERO,
                      D3D11_BLEND_OP_ADD,
                      D3D11_BLEND_ONE,
                      D3D11_BLEND_ZERO,
                      D3D11_BLEND_OP_ADD,
                      D3D11_COLOR_WRITE_ENABLE_ALL};
        return d;
    }();
    return desc;
}

const D3D11_DEPTH_STENCIL_DESC& defaultDepthStencilDesc() {
    static const D3D11_DEPTH_STENCIL_DESC desc{
        TRUE,
        D3D11_DEPTH_WRITE_MASK_ALL,
        D3D11_COMPARISON_LESS,
        FALSE,
        D3D11_DEFAULT_STENCIL_READ_MASK,
        D3D11_DEFAULT_STENCIL_WRITE_MASK,
        {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_COMPARISON_ALWAYS},
        {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_COMPARISON_ALWAYS}};
    return desc;
}

namespace {

template <class State, class Iface, class Desc>
HRESULT makeState(Kind kind, const std::shared_ptr<DeviceState>& state, const char* call, const Desc* desc,
                  Iface** out) {
    if (out)
        *out = nullptr;
    if (!desc) {
        journalError(std::string(call) + ": no description");
        return E_INVALIDARG;
    }
    if (!out)
        return S_FALSE;
    *out = new State(kind, state, *desc);
    return S_OK;
}

} // namespace

HRESULT Device::CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) {
    return makeState<BlendState>(Kind::BlendState, state_, "CreateBlendState", desc, state);
}

HRESULT Device::CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state) {
    return makeState<DepthStencilState>(Kind::DepthStencilState, state_, "CreateDepthStencilState", desc, state);
}

HRESULT Device::CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state) {
    return makeState<RasterizerState>(Kind::RasterizerState, state_, "CreateRasterizerState", desc, state);
}

HRESULT Device::CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state) {
    return makeState<SamplerState>(Kind::SamplerState, state_, "CreateSamplerState", desc, state);
}

} // namespace plat::gfx
