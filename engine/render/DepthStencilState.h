// A depth-stencil state, shared per description: made and registered only by
// Graphics::CreateDepthStencilState, which creates its Direct3D state after constructing it.
#pragma once

#include "engine/render/HWHolder.h"

#include <plat/d3d11.h>

namespace QNL {

class DepthStencilState : public HWHolder<ID3D11DepthStencilState, D3D11_DEPTH_STENCIL_DESC> {
public:
    explicit DepthStencilState(const D3D11_DEPTH_STENCIL_DESC& description) : HWHolder(description) {}
};

} // namespace QNL
