// Scoped exclusive use of a resource (the render device and its immediate context are used
// this way). A null resource is neither locked nor unlocked.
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
