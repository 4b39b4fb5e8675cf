// A rasterizer state, shared per description: made and registered only by
// Graphics::CreateRasterState, which creates its Direct3D state after constructing it.
#pragma once

#include "engine/render/HWHolder.h"

#include <plat/d3d11.h>

namespace QNL {

class RasterState : public HWHolder<ID3D11RasterizerState, D3D11_RASTERIZER_DESC> {
public:
    explicit RasterState(const D3D11_RASTERIZER_DESC& description) : HWHolder(description) {}
};

} // namespace QNL
