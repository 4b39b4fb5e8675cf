// The base of every registered GPU object (textures, buffers, shaders, states, queries,
// meshes, materials, render devices): an intrusive count, the resource id that its registry
// gives it, a debug name and a lock that records its owning thread.
//
// lock() is recursive for the owning thread; a second thread that locks while the resource
// is held writes "Double lock [curr thread:..." and then waits for the owner to let go.
#pragma once

#include "engine/core/RefPtr.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace QNL {

class Resource : public RefCountable {
public:
    Resource() = default;
    ~Resource() override = default;

    void lock();
    void unlock();
    // Locks taken and not yet given back.
    int lockCount() const;

    uint32_t resourceId() const { return resourceId_; }
    void setResourceId(uint32_t id) { resourceId_ = id; }

    const std::string& debugName() const { return debugName_; }
    void setDebugName(const std::string& name) { debugName_ = name; }

private:
    uint32_t resourceId_ = 0;
    std::string debugName_;
    std::recursive_mutex mutex_;
    mutable std::mutex stateMutex_;
    int lockCount_ = 0;
    std::thread::id owner_;
};

} // namespace QNL
