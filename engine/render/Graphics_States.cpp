// Graphics: pipeline states shared per description, and GPU queries.
#include "engine/render/Graphics.h"

#include "engine/render/LogHRESULT.h"

#include <mutex>

namespace QNL {

namespace {

// One mutex per state kind, serialising its find-or-create; kept until the process ends.
template <class State> std::mutex& stateKindMutex() {
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

// The registered state made for a byte-equal description, or null.
template <class State, class Description>
RefPtr<State> findState(const ResourceManager<State>& registry, const Description& description) {
    const size_t count = registry.size();
    for (size_t i = 0; i < count; ++i) {
        RefPtr<State> state = registry.get(i);
        if (state && state->describes(description))
            return state;
    }
    return RefPtr<State>();
}

// Finds the state of the description or makes, creates and registers a new one; a state
// the device refused is registered without its Direct3D object.
template <class State, class Description, class Create>
RefPtr<State> findOrCreateState(ResourceManager<State>& registry, const Description& description, int logLine,
                                Create&& create) {
    std::lock_guard<std::mutex> lock(stateKindMutex<State>());
    if (RefPtr<State> found = findState(registry, description))
        return found;
    State* state = new State(description);
    typename std::remove_pointer<decltype(state->get())>::type* object = nullptr;
    const HRESULT result = create(&object);
    if (FAILED(result))
        logHRESULT("RenderStates", logLine, result);
    else
        state->setObject(object);
    return registry.add(state);
}

} // namespace

RefPtr<RasterState> Graphics::CreateRasterState(const D3D11_RASTERIZER_DESC& description) {
    return findOrCreateState(rasterStates, description, 9, [&](ID3D11RasterizerState** state) {
        return d3dDevice ? d3dDevice->CreateRasterizerState(&description, state) : E_POINTER;
    });
}

RefPtr<BlendState> Graphics::CreateBlendState(const D3D11_BLEND_DESC& description) {
    std::lock_guard<std::mutex> lock(stateKindMutex<BlendState>());
    if (RefPtr<BlendState> found = findState(blendStates, description))
        return found;
    return blendStates.add(new BlendState(d3dDevice, description));
}

RefPtr<SamplerState> Graphics::CreateSamplerState(const D3D11_SAMPLER_DESC& description) {
    return findOrCreateState(samplerStates, description, 23, [&](ID3D11SamplerState** state) {
        return d3dDevice ? d3dDevice->CreateSamplerState(&description, state) : E_POINTER;
    });
}

RefPtr<DepthStencilState> Graphics::CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC& description) {
    return findOrCreateState(depthStencilStates, description, 30, [&](ID3D11DepthStencilState** state) {
        return d3dDevice ? d3dDevice->CreateDepthStencilState(&description, state) : E_POINTER;
    });
}

RefPtr<HardwareQuery> Graphics::CreateQuery(UINT kind) {
    if (!d3dDevice)
        return {};
    D3D11_QUERY_DESC description{};
    description.Query = static_cast<D3D11_QUERY>(kind);
    description.MiscFlags = 0;
    ID3D11Query* query = nullptr;
    d3dDevice->CreateQuery(&description, &query);
    if (!query)
        return {};
    return hardwareQueries.add(new HardwareQuery(query));
}

} // namespace QNL
