#include "engine/render/ResourceLock.h"

#include "engine/render/RenderDevice.h"

namespace QNL {

ResourceLock::ResourceLock(RenderDevice& device) : device_(device) {
    device_.resourceMutex().lock();
}

ResourceLock::~ResourceLock() {
    device_.resourceMutex().unlock();
}

ID3D11DeviceContext* ResourceLock::context() const {
    return device_.getContext();
}

} // namespace QNL
