#include "engine/render/SamplerState.h"

namespace QNL {

SamplerState::SamplerState(const D3D11_SAMPLER_DESC& description, ID3D11SamplerState* sampler)
    : description_(description), sampler_(sampler) {}

SamplerState::~SamplerState() {
    if (sampler_)
        sampler_->Release();
}

} // namespace QNL
