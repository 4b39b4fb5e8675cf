// A sampler state held in the samplerStates registry of Graphics: the description it was
// made from (compared byte for byte to share equal states) and the Direct3D sampler, null
// when the device refused it.
#pragma once

#include "engine/render/Resource.h"

#include <plat/d3d11.h>

namespace QNL {

class SamplerState : public Resource {
public:
    // Takes over the caller's reference to the sampler (may be null).
    SamplerState(const D3D11_SAMPLER_DESC& description, ID3D11SamplerState* sampler);
    ~SamplerState() override;

    const D3D11_SAMPLER_DESC& getDescription() const { return description_; }
    ID3D11SamplerState* get() const { return sampler_; }

private:
    D3D11_SAMPLER_DESC description_;
    ID3D11SamplerState* sampler_;
};

} // namespace QNL
