// Sampler, rasterizer, blend and depth-stencil states, and the defaults used where none is bound.
// Descriptions are validated; equal descriptions give the same live object, as the runtime
// does. The device's table holds weak entries: each state erases its own entry in its
// destructor, and a lookup only hands out a state whose count it could raise from non-zero,
// so a lookup racing with the last Release makes a new state instead.
#include "gfx/Objects.h"

#include <cmath>
#include <cstring>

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

template <class Iface, class Desc>
StateObject<Iface, Desc>::~StateObject() {
    DeviceState& shared = this->deviceState();
    std::lock_guard<std::mutex> lock(shared.lock);
    auto found = shared.states.find(key_);
    if (found != shared.states.end() && found->second == static_cast<ChildCore*>(this))
        shared.states.erase(found);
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

bool comparisonKnown(D3D11_COMPARISON_FUNC f) {
    return f >= D3D11_COMPARISON_NEVER && f <= D3D11_COMPARISON_ALWAYS;
}

bool stencilOpKnown(D3D11_STENCIL_OP op) {
    return op >= D3D11_STENCIL_OP_KEEP && op <= D3D11_STENCIL_OP_DECR;
}

bool blendKnown(D3D11_BLEND b) {
    return (b >= D3D11_BLEND_ZERO && b <= D3D11_BLEND_SRC_ALPHA_SAT) ||
           (b >= D3D11_BLEND_BLEND_FACTOR && b <= D3D11_BLEND_INV_SRC1_ALPHA);
}

// Alpha factors may not name a colour.
bool alphaBlendKnown(D3D11_BLEND b) {
    return blendKnown(b) && b != D3D11_BLEND_SRC_COLOR && b != D3D11_BLEND_INV_SRC_COLOR &&
           b != D3D11_BLEND_DEST_COLOR && b != D3D11_BLEND_INV_DEST_COLOR && b != D3D11_BLEND_SRC1_COLOR &&
           b != D3D11_BLEND_INV_SRC1_COLOR;
}

bool blendOpKnown(D3D11_BLEND_OP op) {
    return op >= D3D11_BLEND_OP_ADD && op <= D3D11_BLEND_OP_MAX;
}

bool addressKnown(D3D11_TEXTURE_ADDRESS_MODE m) {
    return m >= D3D11_TEXTURE_ADDRESS_WRAP && m <= D3D11_TEXTURE_ADDRESS_MIRROR_ONCE;
}

bool filterKnown(D3D11_FILTER f) {
    // Bits: mip 0x1, mag 0x4, min 0x10, anisotropic 0x55, comparison 0x80.
    const UINT base = f & ~0x80u;
    return (f & ~0xD5u) == 0 && ((base & 0x40u) == 0 || base == D3D11_FILTER_ANISOTROPIC);
}

std::string problemOf(const D3D11_SAMPLER_DESC& d) {
    if (!filterKnown(d.Filter))
        return "unknown filter " + std::to_string(d.Filter);
    if (!addressKnown(d.AddressU) || !addressKnown(d.AddressV) || !addressKnown(d.AddressW))
        return "unknown address mode";
    const bool anisotropic = (d.Filter & ~0x80u) == D3D11_FILTER_ANISOTROPIC;
    if (anisotropic && (d.MaxAnisotropy < 1 || d.MaxAnisotropy > D3D11_MAX_MAXANISOTROPY))
        return "MaxAnisotropy " + std::to_string(d.MaxAnisotropy) + " outside 1..16 for an anisotropic filter";
    if ((d.Filter & 0x80u) && !comparisonKnown(d.ComparisonFunc))
        return "unknown comparison function";
    if (std::isnan(d.MinLOD) || std::isnan(d.MaxLOD) || d.MinLOD > d.MaxLOD)
        return "MinLOD above MaxLOD";
    if (!(d.MipLODBias >= -16.0f && d.MipLODBias <= 15.99f))
        return "MipLODBias outside [-16, 15.99]";
    return {};
}

std::string problemOf(const D3D11_RASTERIZER_DESC& d) {
    if (d.FillMode != D3D11_FILL_WIREFRAME && d.FillMode != D3D11_FILL_SOLID)
        return "unknown fill mode";
    if (d.CullMode < D3D11_CULL_NONE || d.CullMode > D3D11_CULL_BACK)
        return "unknown cull mode";
    if (std::isnan(d.DepthBiasClamp) || std::isnan(d.SlopeScaledDepthBias))
        return "depth bias clamp or slope is not a number";
    return {};
}

std::string problemOf(const D3D11_DEPTH_STENCIL_DESC& d) {
    if (d.DepthWriteMask != D3D11_DEPTH_WRITE_MASK_ZERO && d.DepthWriteMask != D3D11_DEPTH_WRITE_MASK_ALL)
        return "unknown depth write mask";
    if (!comparisonKnown(d.DepthFunc))
        return "unknown depth function";
    for (const D3D11_DEPTH_STENCILOP_DESC* face : {&d.FrontFace, &d.BackFace})
        if (!stencilOpKnown(face->StencilFailOp) || !stencilOpKnown(face->StencilDepthFailOp) ||
            !stencilOpKnown(face->StencilPassOp) || !comparisonKnown(face->StencilFunc))
            return "unknown stencil operation or function";
    return {};
}

std::string problemOf(const D3D11_BLEND_DESC& d) {
    const int targets = d.IndependentBlendEnable ? 8 : 1;
    for (int i = 0; i < targets; ++i) {
        const D3D11_RENDER_TARGET_BLEND_DESC& t = d.RenderTarget[i];
        const std::string where = "render target " + std::to_string(i) + ": ";
        if (t.RenderTargetWriteMask & ~D3D11_COLOR_WRITE_ENABLE_ALL)
            return where + "write mask " + std::to_string(t.RenderTargetWriteMask);
        if (!t.BlendEnable)
            continue;
        if (!blendKnown(t.SrcBlend) || !blendKnown(t.DestBlend))
            return where + "unknown blend factor";
        if (!alphaBlendKnown(t.SrcBlendAlpha) || !alphaBlendKnown(t.DestBlendAlpha))
            return where + "unknown or colour blend factor for alpha";
        if (!blendOpKnown(t.BlendOp) || !blendOpKnown(t.BlendOpAlpha))
            return where + "unknown blend operation";
    }
    return {};
}

// The description as the key of the state table: the kind, then the bytes with the padding
// after the 8-bit fields cleared.
std::string keyOf(Kind kind, const D3D11_DEPTH_STENCIL_DESC& d) {
    D3D11_DEPTH_STENCIL_DESC copy;
    std::memset(&copy, 0, sizeof copy);
    copy.DepthEnable = d.DepthEnable;
    copy.DepthWriteMask = d.DepthWriteMask;
    copy.DepthFunc = d.DepthFunc;
    copy.StencilEnable = d.StencilEnable;
    copy.StencilReadMask = d.StencilReadMask;
    copy.StencilWriteMask = d.StencilWriteMask;
    copy.FrontFace = d.FrontFace;
    copy.BackFace = d.BackFace;
    return char(kind) + std::string(reinterpret_cast<const char*>(&copy), sizeof copy);
}

std::string keyOf(Kind kind, const D3D11_BLEND_DESC& d) {
    D3D11_BLEND_DESC copy;
    std::memset(&copy, 0, sizeof copy);
    copy.AlphaToCoverageEnable = d.AlphaToCoverageEnable;
    copy.IndependentBlendEnable = d.IndependentBlendEnable;
    for (int i = 0; i < 8; ++i) {
        const D3D11_RENDER_TARGET_BLEND_DESC& in = d.RenderTarget[i];
        D3D11_RENDER_TARGET_BLEND_DESC& out = copy.RenderTarget[i];
        out.BlendEnable = in.BlendEnable;
        out.SrcBlend = in.SrcBlend;
        out.DestBlend = in.DestBlend;
        out.BlendOp = in.BlendOp;
        out.SrcBlendAlpha = in.SrcBlendAlpha;
        out.DestBlendAlpha = in.DestBlendAlpha;
        out.BlendOpAlpha = in.BlendOpAlpha;
        out.RenderTargetWriteMask = in.RenderTargetWriteMask;
    }
    return char(kind) + std::string(reinterpret_cast<const char*>(&copy), sizeof copy);
}

// Samplers and rasterizer states have no padding.
template <class Desc>
std::string keyOf(Kind kind, const Desc& d) {
    return char(kind) + std::string(reinterpret_cast<const char*>(&d), sizeof d);
}

// Validates, then hands out the live state of an equal description (AddRef'd) or a new one.
template <class State, class Iface, class Desc>
HRESULT makeState(Kind kind, const std::shared_ptr<DeviceState>& state, const char* call, const Desc* desc,
                  Iface** out) {
    if (out)
        *out = nullptr;
    if (!desc) {
        journalError(std::string(call) + ": no description");
        return E_INVALIDARG;
    }
    const std::string problem = problemOf(*desc);
    if (!problem.empty()) {
        journalError(std::string(call) + ": " + problem);
        return E_INVALIDARG;
    }
    if (!out)
        return S_FALSE;
    std::string key = keyOf(kind, *desc);
    {
        std::lock_guard<std::mutex> lock(state->lock);
        auto found = state->states.find(key);
        // An entry whose count reached zero belongs to a state being destroyed: not handed out.
        if (found != state->states.end() && static_cast<State*>(found->second)->tryAddRef()) {
            *out = static_cast<State*>(found->second);
            return S_OK;
        }
    }
    // Made outside the lock (a child registers itself under it); another thread may have
    // made an equal state meanwhile, and then that one wins.
    auto* made = new State(kind, state, *desc, key);
    State* winner = made;
    {
        std::lock_guard<std::mutex> lock(state->lock);
        ChildCore*& slot = state->states[key];
        if (slot && static_cast<State*>(slot)->tryAddRef())
            winner = static_cast<State*>(slot);
        else
            slot = made;
    }
    if (winner != made)
        made->Release();
    *out = winner;
    return S_OK;
}

} // namespace

HRESULT Device::CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) {
    const CallInFlight inFlight(*this, "CreateBlendState");
    return makeState<BlendState>(Kind::BlendState, state_, "CreateBlendState", desc, state);
}

HRESULT Device::CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state) {
    const CallInFlight inFlight(*this, "CreateDepthStencilState");
    return makeState<DepthStencilState>(Kind::DepthStencilState, state_, "CreateDepthStencilState", desc, state);
}

HRESULT Device::CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state) {
    const CallInFlight inFlight(*this, "CreateRasterizerState");
    return makeState<RasterizerState>(Kind::RasterizerState, state_, "CreateRasterizerState", desc, state);
}

HRESULT Device::CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state) {
    const CallInFlight inFlight(*this, "CreateSamplerState");
    return makeState<SamplerState>(Kind::SamplerState, state_, "CreateSamplerState", desc, state);
}

} // namespace plat::gfx
