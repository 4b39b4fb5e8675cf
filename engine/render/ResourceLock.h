// Scoped lock of a render device's immediate context. (The least that the shell needs.)
#pragma once

#include <mutex>

struct ID3D11DeviceContext;

namespace QNL {

class RenderDevice;

class ResourceLock {
public:
    explicit ResourceLock(RenderDevice& device);
    ~ResourceLock();
    ResourceLock(const ResourceLock&) = delete;
    ResourceLock& operator=(const ResourceLock&) = delete;

    // The immediate context, usable while the lock is held.
    ID3D11DeviceContext* context() const;

private:
    RenderDevice& device_;
};

} // namespace QNL
