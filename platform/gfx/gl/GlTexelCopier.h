// Copies a box of texels between two textures with a draw: each texture's level and layer is
// seen through an unsigned-integer view of its texel size, so the copy moves the stored bits
// as glCopyImageSubData does, but a driver queues it with the draws where a copy of images may
// first wait for everything queued before it.
//
// Thread: render thread only, with the device's context current.
#pragma once

namespace plat::gfx::gl {

class GlExecutor;
class GlTextureViews;

class GlTexelCopier {
public:
    // A 2D level and layer of a texture and the corner of the box in it.
    struct Side {
        unsigned texture = 0, target = 0, internal = 0;
        int level = 0, layer = 0;
        int x = 0, y = 0;
    };

    GlTexelCopier() = default;
    // GL names that clear() did not delete end with the context.
    ~GlTexelCopier() = default;
    GlTexelCopier(const GlTexelCopier&) = delete;
    GlTexelCopier& operator=(const GlTexelCopier&) = delete;

    // The unsigned view format for copies of `internal`; 0 when the copier cannot take it.
    static unsigned copyFormat(unsigned internal);
    // Copies width x height texels from `from` to `to`; false (nothing done) when either side
    // is not a 2D, 2D-array or cube texture of one copy format. Leaves the program, vertex
    // array, framebuffer, texture unit 0, viewport 0 and fixed-function state changed: the
    // executor is told to apply its state again.
    bool copy(const Side& from, const Side& to, int width, int height, GlTextureViews& views, GlExecutor& executor);
    void clear();

private:
    bool make();

    unsigned program_ = 0, vertexArray_ = 0, framebuffer_ = 0;
    int offsetLocation_ = -1;
    bool failed_ = false;
};

} // namespace plat::gfx::gl
