// The resource piles a building holds.
#include "game/buildings/Building.h"

#include <algorithm>

namespace QNL {

void Building::addWaitingStorage(uint32_t uid) {
    std::lock_guard<std::mutex> lock(waitingMutex_);
    if (std::find(waitingUIDs_.begin(), waitingUIDs_.end(), uid) == waitingUIDs_.end())
        waitingUIDs_.push_back(uid);
}

std::vector<uint32_t> Building::getWaitingStorages() const {
    std::lock_guard<std::mutex> lock(waitingMutex_);
    return waitingUIDs_;
}

} // namespace QNL
