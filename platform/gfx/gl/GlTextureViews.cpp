#include "gfx/gl/GlTextureViews.h"

#include <epoxy/gl.h>

#include <vector>

namespace plat::gfx::gl {

void nearestWithoutSampler(unsigned texture) {
    glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void readAs(unsigned texture, GlRead read) {
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    if (read == GlRead::AlphaFromRed) {
        swizzle[0] = swizzle[1] = swizzle[2] = GL_ZERO;
        swizzle[3] = GL_RED;
    } else if (read == GlRead::StencilInGreen) {
        swizzle[0] = swizzle[2] = GL_ZERO;
        swizzle[1] = GL_RED;
        swizzle[3] = GL_ONE;
        glTextureParameteri(texture, GL_DEPTH_STENCIL_TEXTURE_MODE, GL_STENCIL_INDEX);
    }
    glTextureParameteriv(texture, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
}

unsigned GlTextureViews::get(const GlViewKey& key) {
    auto found = views_.find(key);
    if (found != views_.end())
        return found->second;
    // glTextureView needs a name that was never bound: glGenTextures, not glCreateTextures.
    GLuint view = 0;
    glGenTextures(1, &view);
    glTextureView(view, key.target, key.texture, key.internal, key.minLevel, key.levels, key.minLayer, key.layers);
    nearestWithoutSampler(view);
    readAs(view, key.read);
    views_.emplace(key, view);
    return view;
}

unsigned GlTextureViews::get(const GlBufferViewKey& key) {
    auto found = bufferViews_.find(key);
    if (found != bufferViews_.end())
        return found->second;
    GLuint view = 0;
    glCreateTextures(GL_TEXTURE_BUFFER, 1, &view);
    glTextureBufferRange(view, key.internal, key.buffer, static_cast<GLintptr>(key.offset),
                         static_cast<GLsizeiptr>(key.size));
    bufferViews_.emplace(key, view);
    return view;
}

void GlTextureViews::forgetBuffer(unsigned buffer) {
    for (auto it = bufferViews_.begin(); it != bufferViews_.end();) {
        if (it->first.buffer == buffer) {
            glDeleteTextures(1, &it->second);
            it = bufferViews_.erase(it);
        } else {
            ++it;
        }
    }
}

std::vector<unsigned> GlTextureViews::forget(unsigned texture) {
    std::vector<unsigned> gone;
    for (auto it = views_.begin(); it != views_.end();) {
        if (it->first.texture == texture) {
            glDeleteTextures(1, &it->second);
            gone.push_back(it->second);
            it = views_.erase(it);
        } else {
            ++it;
        }
    }
    return gone;
}

void GlTextureViews::clear() {
    for (auto& entry : views_)
        glDeleteTextures(1, &entry.second);
    views_.clear();
    for (auto& entry : bufferViews_)
        glDeleteTextures(1, &entry.second);
    bufferViews_.clear();
}

} // namespace plat::gfx::gl
