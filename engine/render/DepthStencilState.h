// A pipeline state object held in its registry of Graphics: the description it was made
// from and the Direct3D state (null when the device refused it). (Stand-in: the holder
// that the render device binds; the find-or-create factory comes with the pipeline
// states.)
#pragma once

#include "engine/render/Resource.h"

#include <plat/d3d11.h>

namespace QNL {

class DepthStencilState : public Resource {
public:
    DepthStencilState() = default;
    // Takes over the caller's reference to the state (may be null).
    DepthStencilState(const D3D11_DEPTH_STENCIL_DESC& description, ID3D11DepthStencilState* state) : description_(description), state_(state) {}
    ~DepthStencilState() override {
        if (state_)
            state_->Release();
    }

    const D3D11_DEPTH_STENCIL_DESC& getDescription() const { return description_; }
    ID3D11DepthStencilState* get() const { return state_; }

private:
    D3D11_DEPTH_STENCIL_DESC description_{};
    ID3D11DepthStencilState* state_ = nullptr;
};

} // namespace QNL
