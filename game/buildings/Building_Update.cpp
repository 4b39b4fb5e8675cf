// The building's per-tick update. (Stand-in: the queue of piles handed back.)
#include "game/buildings/Building.h"

#include <algorithm>

namespace QNL {

void Building::doGameUpdate(uint64_t) {}

void Building::doUpdate(uint64_t) {}

void Building::consumeHeatingFuel() {}

void Building::addWaitingStorage(ObjectUID uid) {
    std::lock_guard<std::mutex> lock(waitingMutex);
    if (std::find(waitingUIDs.begin(), waitingUIDs.end(), uid) == waitingUIDs.end())
        waitingUIDs.push_back(uid);
}

std::vector<ObjectUID> Building::getWaitingStorages() const {
    std::lock_guard<std::mutex> lock(waitingMutex);
    return std::vector<ObjectUID>(waitingUIDs.begin(), waitingUIDs.end());
}

} // namespace QNL
