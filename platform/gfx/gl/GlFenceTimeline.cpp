#include "gfx/gl/GlFenceTimeline.h"

#include <epoxy/gl.h>

namespace plat::gfx::gl {

void GlFenceTimeline::close() {
    if (!marked_)
        return;
    marked_ = false;
    fences_.push_back({serial_, glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)});
    ++serial_;
}

void GlFenceTimeline::retire() {
    const Fence fence = fences_.front();
    fences_.pop_front();
    completed_ = fence.epoch;
    glDeleteSync(static_cast<GLsync>(fence.sync));
}

bool GlFenceTimeline::done(uint64_t epoch) {
    while (completed_ < epoch && !fences_.empty()) {
        const GLenum state = glClientWaitSync(static_cast<GLsync>(fences_.front().sync), 0, 0);
        if (state != GL_ALREADY_SIGNALED && state != GL_CONDITION_SATISFIED)
            break;
        retire();
    }
    return completed_ >= epoch;
}

void GlFenceTimeline::wait(uint64_t epoch) {
    if (epoch >= serial_) {
        marked_ = true;
        close();
    }
    while (completed_ < epoch && !fences_.empty()) {
        const GLenum state = glClientWaitSync(static_cast<GLsync>(fences_.front().sync),
                                              GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000u);
        if (state == GL_TIMEOUT_EXPIRED)
            continue;
        retire(); // signalled, or the wait failed: nothing more to wait for
    }
}

void GlFenceTimeline::clear() {
    for (const Fence& fence : fences_)
        glDeleteSync(static_cast<GLsync>(fence.sync));
    fences_.clear();
    completed_ = serial_ - 1;
}

} // namespace plat::gfx::gl
