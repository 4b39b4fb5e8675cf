// A blend state, shared per description: made and registered only by
// Graphics::CreateBlendState. The constructor asks the device for the Direct3D state; a
// refusal is logged and leaves the state null.
#pragma once

#include "engine/render/HWHolder.h"

#include <plat/d3d11.h>

namespace QNL {

class BlendState : public HWHolder<ID3D11BlendState, D3D11_BLEND_DESC> {
public:
    BlendState(ID3D11Device* device, const D3D11_BLEND_DESC& description);
};

} // namespace QNL
