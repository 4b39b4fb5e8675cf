// The fixed-function state of draws (rasterizer, blend, depth-stencil, blend factor, sample
// mask, stencil reference), applied to GL by difference with what was applied last. A null
// description stands for Direct3D's default state.
//
// Thread: render thread only, with the device's context current.
#pragma once

#include "plat/d3d11.h"

namespace plat::gfx::gl {

class GlStateCache {
public:
    void applyRasterizer(const D3D11_RASTERIZER_DESC* desc);
    // `targets`: the render targets the pixel shader writes (bit n for slot n); the others
    // keep their texels, as under Direct3D, where GL leaves them undefined.
    void applyBlend(const D3D11_BLEND_DESC* desc, const FLOAT factor[4], UINT sampleMask, unsigned targets);
    void applyDepthStencil(const D3D11_DEPTH_STENCIL_DESC* desc, UINT stencilRef);
    // Forgets what was applied (after GL state was changed behind the cache's back).
    void invalidate() { known_ = rasterizerKnown_ = blendKnown_ = depthKnown_ = false; }

private:
    bool known_ = false;
    D3D11_RASTERIZER_DESC rasterizer_{};
    D3D11_BLEND_DESC blend_{};
    unsigned targets_ = 0;
    FLOAT factor_[4] = {};
    UINT sampleMask_ = 0;
    D3D11_DEPTH_STENCIL_DESC depthStencil_{};
    UINT stencilRef_ = 0;
    bool rasterizerKnown_ = false, blendKnown_ = false, depthKnown_ = false;
};

// GL comparison of a D3D comparison function (depth, stencil, comparison samplers).
unsigned comparisonFunc(D3D11_COMPARISON_FUNC func);


} // namespace plat::gfx::gl
