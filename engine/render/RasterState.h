// A pipeline state object held in its registry of Graphics: the description it was made
// from and the Direct3D state (null when the device refused it). (Stand-in: the holder
// that the render device binds; the find-or-create factory comes with the pipeline
// states.)
#pragma once

#include "engine/render/Resource.h"

#include <plat/d3d11.h>

namespace QNL {

class RasterState : public Resource {
public:
    RasterState() = default;
    // Takes over the caller's reference to the state (may be null).
    RasterState(const D3D11_RASTERIZER_DESC& description, ID3D11RasterizerState* state) : description_(description), state_(state) {}
    ~RasterState() override {
        if (state_)
            state_->Release();
    }

    const D3D11_RASTERIZER_DESC& getDescription() const { return description_; }
    ID3D11RasterizerState* get() const { return state_; }

private:
    D3D11_RASTERIZER_DESC description_{};
    ID3D11RasterizerState* state_ = nullptr;
};

} // namespace QNL
