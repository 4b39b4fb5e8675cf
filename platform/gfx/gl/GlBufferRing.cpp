#include "gfx/gl/GlBufferRing.h"

#include "gfx/gl/GlFenceTimeline.h"
#include "gfx/gl/GlShared.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace plat::gfx::gl {

namespace {

constexpr size_t kFirstRegions = 4;
// A ring grows while it stays within this many bytes; it has two regions at least.
constexpr size_t kGrowthBytes = size_t(32) << 20;

} // namespace

GlBufferRing::GlBufferRing(std::shared_ptr<GlShared> shared, GlFenceTimeline& fences, size_t bytes,
                           size_t alignment)
    : shared_(std::move(shared)), fences_(fences), bytes_(std::max<size_t>(bytes, 1)),
      stride_((bytes_ + alignment - 1) / alignment * alignment) {}

GlBufferRing::~GlBufferRing() {
    if (name_)
        shared_->discard({GlKind::Buffer, name_, nullptr});
}

void GlBufferRing::allocate(size_t regions) {
    if (name_)
        shared_->discard({GlKind::Buffer, name_, nullptr}); // GL keeps it while earlier work reads it
    const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    const auto size = static_cast<GLsizeiptr>(stride_ * regions);
    glCreateBuffers(1, &name_);
    glNamedBufferStorage(name_, size, nullptr, flags | GL_DYNAMIC_STORAGE_BIT);
    base_ = static_cast<uint8_t*>(glMapNamedBufferRange(name_, 0, size, flags));
    if (base_) // what a discard leaves unwritten stays the same from run to run
        std::memset(base_, 0, size_t(size));
    epochs_.assign(regions, 0);
    current_ = 0;
}

void GlBufferRing::create() {
    if (!name_)
        allocate(std::max<size_t>(2, std::min(kFirstRegions, kGrowthBytes / stride_)));
}

void GlBufferRing::discard() {
    // Work issued so far may read the region being left.
    epochs_[current_] = fences_.serial();
    fences_.mark();
    const size_t next = (current_ + 1) % epochs_.size();
    if (fences_.done(epochs_[next])) {
        current_ = next;
        return;
    }
    const size_t grown = epochs_.size() * 2;
    if (grown * stride_ <= kGrowthBytes) {
        allocate(grown);
        return;
    }
    fences_.wait(epochs_[next]);
    current_ = next;
}

} // namespace plat::gfx::gl
