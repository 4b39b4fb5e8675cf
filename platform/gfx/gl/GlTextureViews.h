// GL texture views of a texture in another format, target or sub-range (shader resource
// views of typeless textures, single slices, cubes, mip ranges), made once per shape. A
// texture's views go when the texture is deleted.
//
// Thread: render thread only, with the device's context current.
#pragma once

#include <map>
#include <tuple>

namespace plat::gfx::gl {

struct GlViewKey {
    unsigned texture = 0, target = 0, internal = 0;
    unsigned minLevel = 0, levels = 1, minLayer = 0, layers = 1;
    bool operator<(const GlViewKey& o) const {
        return std::tie(texture, target, internal, minLevel, levels, minLayer, layers) <
               std::tie(o.texture, o.target, o.internal, o.minLevel, o.levels, o.minLayer, o.layers);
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
    void forget(unsigned texture);
    void clear();

private:
    std::map<GlViewKey, unsigned> views_;
};

} // namespace plat::gfx::gl
