// Framebuffer objects for sets of render-target and depth-stencil attachments, made once
// per set. A texture's framebuffers go when the texture is deleted.
//
// Thread: render thread only, with the device's context current.
#pragma once

#include <map>
#include <tuple>

namespace plat::gfx::gl {

struct GlAttachment {
    unsigned texture = 0;
    int level = 0;
    int layer = -1; // -1: every layer of the level (layered rendering)
    bool operator<(const GlAttachment& o) const {
        return std::tie(texture, level, layer) < std::tie(o.texture, o.level, o.layer);
    }
};

struct GlFramebufferKey {
    GlAttachment colour[8];
    GlAttachment depth;
    bool depthHasStencil = false;
    bool operator<(const GlFramebufferKey& o) const;
};

class GlFramebufferCache {
public:
    GlFramebufferCache() = default;
    // GL names that clear() did not delete end with the context.
    ~GlFramebufferCache() = default;
    GlFramebufferCache(const GlFramebufferCache&) = delete;
    GlFramebufferCache& operator=(const GlFramebufferCache&) = delete;

    unsigned get(const GlFramebufferKey& key);
    // Deletes the framebuffers that use the texture.
    void forget(unsigned texture);
    void clear();

private:
    std::map<GlFramebufferKey, unsigned> framebuffers_;
};

} // namespace plat::gfx::gl
