#include "game/citizens/TaskRetrieveFromStorage.h"

#include "game/buildings/Building.h"
#include "game/map/GameMap.h"
#include "game/world/LiveObject.h"

namespace QNL {

TaskRetrieveFromStorage::TaskRetrieveFromStorage(LiveObject* owner, uint32_t storageId,
                                                 const std::map<std::string, unsigned>& counts)
    : AiTask(owner, std::string()), storageId_(storageId), counts_(counts) {}

void TaskRetrieveFromStorage::doTask(uint64_t) {
    Building* building = GameMap::getInstance()->getBuilding(storageId_);
    LiveObject* owner = getOwner();
    if (!building || counts_.size() != 1 || !owner->canDeposit(counts_) ||
        !building->retrieveResource(counts_.begin()->first, counts_.begin()->second)) {
        fail();
        return;
    }
    owner->deposit(counts_);
    finished = true;
}

} // namespace QNL
