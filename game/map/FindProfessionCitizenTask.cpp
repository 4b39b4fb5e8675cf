#include "game/map/FindProfessionCitizenTask.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/map/GameMap.h"
#include "game/world/DebugInfo.h"

#include <engine/core/Log.h>

#include <algorithm>

namespace QNL {

FindProfessionCitizenTask::FindProfessionCitizenTask(const std::shared_ptr<Building>& building) : building_(building) {
    if (!building_)
        QLOG_STOP << "ERROR! FindProfessionCitizenTask can't have null building";
}

void FindProfessionCitizenTask::start() {
    // No path queries are queued: reachability is asked in perform.
    pathsTaskRecords[PATH_TASK_FIND_PROFESSION_CITIZEN] = PathTaskInfo{0, true};
    candidates_.clear();
    for (const std::shared_ptr<Human>& citizen : GameMap::getInstance()->getCitizens())
        if (!citizen->getWorkHouse() && citizen->getAge() >= citizen->getAdultAge())
            candidates_.push_back(citizen.get());
}

bool FindProfessionCitizenTask::perform(const std::string& profession) {
    const D3DXVECTOR2 at = building_->getPos();
    const auto distanceSq = [&at](const Human* h) {
        const D3DXVECTOR2 p = h->getPos();
        return (p.x - at.x) * (p.x - at.x) + (p.y - at.y) * (p.y - at.y);
    };
    Human* best = nullptr;
    for (Human* candidate : candidates_) {
        const std::string role = candidate->getWorkRole();
        if (!role.empty() && role != profession)
            continue;
        if (!building_->canReach(candidate))
            continue;
        if (!best || distanceSq(candidate) < distanceSq(best))
            best = candidate;
    }
    if (!best)
        return false;
    best->setWorkRole(profession);
    best->setWorkHouse(building_.get());
    return true;
}

} // namespace QNL
