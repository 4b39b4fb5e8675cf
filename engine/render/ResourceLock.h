// Scoped use of a resource: takes its use lock for the guard's life (the render device's
// immediate context is reached this way). A second guard on a held resource stops the
// program, on any thread, so guards are never nested. A null resource is neither locked
// nor unlocked.
#pragma once

namespace QNL {

class Resource;

class ResourceLock {
public:
    explicit ResourceLock(Resource* resource);
    ~ResourceLock();
    ResourceLock(const ResourceLock&) = delete;
    ResourceLock& operator=(const ResourceLock&) = delete;

    // The locked resource, reached through the lock.
    Resource* operator->() const { return object_; }
    Resource* get() const { return object_; }

private:
    Resource* toUnlock_;
    Resource* object_;
};

} // namespace QNL
