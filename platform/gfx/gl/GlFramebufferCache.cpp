#include "gfx/gl/GlFramebufferCache.h"

#include <epoxy/gl.h>

namespace plat::gfx::gl {

bool GlFramebufferKey::operator<(const GlFramebufferKey& o) const {
    for (int i = 0; i < 8; ++i) {
        if (colour[i] < o.colour[i])
            return true;
        if (o.colour[i] < colour[i])
            return false;
    }
    return std::tie(depth, depthHasStencil) < std::tie(o.depth, o.depthHasStencil);
}

namespace {

void attach(GLuint framebuffer, GLenum point, const GlAttachment& a) {
    if (a.layer < 0)
        glNamedFramebufferTexture(framebuffer, point, a.texture, a.level);
    else
        glNamedFramebufferTextureLayer(framebuffer, point, a.texture, a.level, a.layer);
}

} // namespace


unsigned GlFramebufferCache::get(const GlFramebufferKey& key) {
    auto found = framebuffers_.find(key);
    if (found != framebuffers_.end())
        return found->second;
    GLuint framebuffer = 0;
    glCreateFramebuffers(1, &framebuffer);
    GLenum buffers[8];
    for (int i = 0; i < 8; ++i) {
        buffers[i] = key.colour[i].texture ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        if (key.colour[i].texture)
            attach(framebuffer, GL_COLOR_ATTACHMENT0 + i, key.colour[i]);
    }
    glNamedFramebufferDrawBuffers(framebuffer, 8, buffers);
    if (key.depth.texture)
        attach(framebuffer, key.depthHasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, key.depth);
    bool empty = !key.depth.texture;
    for (const GlAttachment& a : key.colour)
        empty = empty && !a.texture;
    if (empty) {
        // Draws without targets still rasterise (for their UAV writes or queries).
        glNamedFramebufferParameteri(framebuffer, GL_FRAMEBUFFER_DEFAULT_WIDTH, 4096);
        glNamedFramebufferParameteri(framebuffer, GL_FRAMEBUFFER_DEFAULT_HEIGHT, 4096);
    }
    framebuffers_.emplace(key, framebuffer);
    return framebuffer;
}

void GlFramebufferCache::forget(unsigned texture) {
    for (auto it = framebuffers_.begin(); it != framebuffers_.end();) {
        bool uses = it->first.depth.texture == texture;
        for (const GlAttachment& a : it->first.colour)
            uses = uses || a.texture == texture;
        if (uses) {
            glDeleteFramebuffers(1, &it->second);
            it = framebuffers_.erase(it);
        } else {
            ++it;
        }
    }
}

void GlFramebufferCache::clear() {
    for (auto& entry : framebuffers_)
        glDeleteFramebuffers(1, &entry.second);
    framebuffers_.clear();
}

} // namespace plat::gfx::gl
