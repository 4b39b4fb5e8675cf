#include "gfx/gl/GlTextureViews.h"

#include <epoxy/gl.h>

namespace plat::gfx::gl {


unsigned GlTextureViews::get(const GlViewKey& key) {
    auto found = views_.find(key);
    if (found != views_.end())
        return found->second;
    // glTextureView needs a name that was never bound: glGenTextures, not glCreateTextures.
    GLuint view = 0;
    glGenTextures(1, &view);
    glTextureView(view, key.target, key.texture, key.internal, key.minLevel, key.levels, key.minLayer, key.layers);
    views_.emplace(key, view);
    return view;
}

void GlTextureViews::forget(unsigned texture) {
    for (auto it = views_.begin(); it != views_.end();) {
        if (it->first.texture == texture) {
            glDeleteTextures(1, &it->second);
            it = views_.erase(it);
        } else {
            ++it;
        }
    }
}

void GlTextureViews::clear() {
    for (auto& entry : views_)
        glDeleteTextures(1, &entry.second);
    views_.clear();
}

} // namespace plat::gfx::gl
