#include "engine/render/ResourceLock.h"

#include "engine/render/Resource.h"

namespace QNL {

ResourceLock::ResourceLock(Resource* resource) : toUnlock_(resource), object_(resource) {
    if (toUnlock_)
        toUnlock_->lock();
}

ResourceLock::~ResourceLock() {
    if (toUnlock_)
        toUnlock_->unlock();
}

} // namespace QNL
