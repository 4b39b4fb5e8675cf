#include "game/citizens/TaskDepositInventory.h"

#include "game/buildings/Building.h"
#include "game/map/GameMap.h"
#include "game/world/LiveObject.h"

namespace QNL {

TaskDepositInventory::TaskDepositInventory(LiveObject* owner, uint32_t storageId,
                                           const std::map<std::string, unsigned>& counts)
    : AiTask(owner, std::string()), storageId_(storageId), counts_(counts) {}

void TaskDepositInventory::doTask(uint64_t) {
    Building* building = GameMap::getInstance()->getBuilding(storageId_);
    LiveObject* owner = getOwner();
    if (!building || !owner->retrieve(counts_)) {
        fail();
        return;
    }
    ResourceList given;
    for (const auto& entry : counts_)
        given[entry.first] = static_cast<unsigned>(entry.second);
    building->deposit(given);
    finished = true;
}

} // namespace QNL
