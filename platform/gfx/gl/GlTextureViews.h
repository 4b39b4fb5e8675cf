// GL texture views of a texture in another format, target or sub-range (shader resource
// views of typeless textures, single slices, cubes, mip ranges) and buffer textures, made once
// per shape. A texture's or buffer's views go when it is deleted.
//
// Thread: render thread only, with the device's context current.
#pragma once

#include "gfx/gl/GlFormat.h"

#include <map>
#include <tuple>
#include <vector>

namespace plat::gfx::gl {

// Gives a texture or view nearest filtering of its own: those parameters apply only to reads
// without a sampler object (HLSL Load), and integer formats are incomplete, reading 0, under
// GL's default linear filters.
void nearestWithoutSampler(unsigned texture);
// Sets the swizzle (and for stencil the depth-stencil mode) that makes shaders read `read`.
void readAs(unsigned texture, GlRead read);

struct GlViewKey {
    unsigned texture = 0, target = 0, internal = 0;
    unsigned minLevel = 0, levels = 1, minLayer = 0, layers = 1;
    GlRead read = GlRead::Stored;
    bool operator<(const GlViewKey& o) const {
        return std::tie(texture, target, internal, minLevel, levels, minLayer, layers, read) <
               std::tie(o.texture, o.target, o.internal, o.minLevel, o.levels, o.minLayer, o.layers, o.read);
    }
};

// A buffer texture over a byte range of a buffer, read in one format (typed buffer views).
struct GlBufferViewKey {
    unsigned buffer = 0, internal = 0;
    long long offset = 0, size = 0;
    bool operator<(const GlBufferViewKey& o) const {
        return std::tie(buffer, internal, offset, size) < std::tie(o.buffer, o.internal, o.offset, o.size);
    }
};

class GlTextureViews {
public:
    GlTextureViews() = default;
    // GL names that clear() did not delete end with the context.
    ~GlTextureViews() = default;
    GlTextureViews(const GlTextureViews&) = delete;
    GlTextureViews& operator=(const GlTextureViews&) = delete;

    unsigned get(const GlViewKey& key);
    unsigned get(const GlBufferViewKey& key);
    // Deletes the texture's views; gives their names.
    std::vector<unsigned> forget(unsigned texture);
    void forgetBuffer(unsigned buffer);
    void clear();

private:
    std::map<GlViewKey, unsigned> views_;
    std::map<GlBufferViewKey, unsigned> bufferViews_;
};

} // namespace plat::gfx::gl
