// What a device's GL objects share with their owners on any thread: the resources waiting
// to be realised and the GL names waiting to be deleted. Owners may live on after the
// device; then nothing is queued any more (the context and its names are gone).
//
// Thread: every method may be called from any thread. Realisation runs under the lock, so
// a resource released on a worker waits until the render thread has finished with it.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

namespace plat::gfx::gl {

class GlResource;

enum class GlKind { Texture, Buffer, Framebuffer, Sampler, Program, Pipeline, VertexArray, Query, Sync };

struct GlGarbage {
    GlKind kind;
    unsigned name = 0;
    void* sync = nullptr; // GLsync for GlKind::Sync
};

class GlShared {
public:
    explicit GlShared(std::thread::id renderThread) : renderThread_(renderThread) {}

    bool onRenderThread() const { return std::this_thread::get_id() == renderThread_; }

    void addPending(GlResource* resource);
    void removePending(GlResource* resource);
    size_t pendingCount() const;
    // Pops one pending resource and runs `realise` on it under the lock; false when none waits.
    bool realiseNext(const std::function<void(GlResource&)>& realise);

    void discard(GlGarbage garbage);
    // The names queued so far; cheap when there are none.
    std::vector<GlGarbage> takeGarbage();

    // The device is gone: pending resources are forgotten and names are no longer queued.
    void close();

private:
    const std::thread::id renderThread_;
    mutable std::mutex lock_;
    std::unordered_set<GlResource*> pending_;
    std::vector<GlGarbage> garbage_;
    std::atomic<bool> hasGarbage_{false};
    bool open_ = true;
};

} // namespace plat::gfx::gl
