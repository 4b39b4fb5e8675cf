#include "game/citizens/TaskReserveLiveObject.h"

#include "game/citizens/Human.h"
#include "game/map/GameMap.h"
#include "game/world/Animal.h"
#include "game/world/LiveObject.h"

namespace QNL {

TaskReserveLiveObject::TaskReserveLiveObject(LiveObject* owner, uint32_t targetId, bool reserve)
    : AiTask(owner, std::string()), targetId_(targetId), reserve_(reserve) {}

void TaskReserveLiveObject::doTask(uint64_t) {
    GameMap* map = GameMap::getInstance();
    LiveObject* target = map->getAnimal(targetId_);
    if (!target)
        target = map->getWorker(targetId_);
    if (!target) {
        fail();
        return;
    }
    if (reserve_ && !target->reserve()) {
        fail();
        return;
    }
    if (!reserve_)
        target->unreserve();
    finished = true;
}

} // namespace QNL
