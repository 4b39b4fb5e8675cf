#include "gfx/gl/GlShared.h"

namespace plat::gfx::gl {

void GlShared::addPending(GlResource* resource) {
    std::lock_guard<std::mutex> lock(lock_);
    if (open_)
        pending_.insert(resource);
}

void GlShared::removePending(GlResource* resource) {
    std::lock_guard<std::mutex> lock(lock_);
    pending_.erase(resource);
}

size_t GlShared::pendingCount() const {
    std::lock_guard<std::mutex> lock(lock_);
    return pending_.size();
}

bool GlShared::realiseNext(const std::function<void(GlResource&)>& realise) {
    std::lock_guard<std::mutex> lock(lock_);
    if (pending_.empty())
        return false;
    GlResource* next = *pending_.begin();
    pending_.erase(pending_.begin());
    realise(*next);
    return true;
}

void GlShared::discard(GlGarbage garbage) {
    std::lock_guard<std::mutex> lock(lock_);
    if (!open_)
        return;
    garbage_.push_back(garbage);
    hasGarbage_.store(true, std::memory_order_release);
}

std::vector<GlGarbage> GlShared::takeGarbage() {
    std::vector<GlGarbage> taken;
    if (!hasGarbage_.load(std::memory_order_acquire))
        return taken;
    std::lock_guard<std::mutex> lock(lock_);
    taken.swap(garbage_);
    hasGarbage_.store(false, std::memory_order_release);
    return taken;
}

void GlShared::close() {
    std::lock_guard<std::mutex> lock(lock_);
    open_ = false;
    pending_.clear();
    garbage_.clear();
    hasGarbage_.store(false, std::memory_order_release);
}

} // namespace plat::gfx::gl
