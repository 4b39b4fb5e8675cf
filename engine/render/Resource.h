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

    // The resource name: for resources loaded from files, the normalised path that the
    // loaders look them up by.
    const std::wstring& getName() const { return m_name; }
    void setName(const std::wstring& name);
    // The name with each character cut to its low 8 bits.
    std::string getNarrowName() const;
    // Whether the resource can be used yet; only resources that load override it.
    virtual bool isLoaded() const { return false; }

private:
    uint32_t resourceId_ = 0;
    std::string debugName_;
    std::wstring m_name;
    std::recursive_mutex mutex_;
    mutable std::mutex stateMutex_;
    int lockCount_ = 0;
    std::thread::id owner_;
};

} // namespace QNL
