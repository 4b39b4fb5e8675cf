// A sampler state, shared per description: made and registered only by
// Graphics::CreateSamplerState, which creates its Direct3D state after constructing it.
#pragma once

#include "engine/render/HWHolder.h"

#include <plat/d3d11.h>

namespace QNL {

class SamplerState : public HWHolder<ID3D11SamplerState, D3D11_SAMPLER_DESC> {
public:
    explicit SamplerState(const D3D11_SAMPLER_DESC& description) : HWHolder(description) {}
};

} // namespace QNL
