// GL sampler objects for sampler-state descriptions, one per distinct description.
//
// Thread: render thread only, with the device's context current.
#pragma once

#include "plat/d3d11.h"

#include <map>
#include <string>

namespace plat::gfx::gl {

class GlSamplerCache {
public:
    GlSamplerCache() = default;
    // GL names that clear() did not delete end with the context.
    ~GlSamplerCache() = default;
    GlSamplerCache(const GlSamplerCache&) = delete;
    GlSamplerCache& operator=(const GlSamplerCache&) = delete;

    // null: Direct3D's default sampler.
    unsigned get(const D3D11_SAMPLER_DESC* desc);
    void clear();

private:
    std::map<std::string, unsigned> samplers_;
};

} // namespace plat::gfx::gl
