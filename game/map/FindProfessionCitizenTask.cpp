#include "game/map/FindProfessionCitizenTask.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/map/GameMap.h"
#include "game/world/DebugInfo.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

namespace QNL {

FindProfessionCitizenTask::FindProfessionCitizenTask(Building* building)
    : GameMapTask(L"FindProfessionCitizenTask"), building(building) {
    if (!building)
        QLOG_STOP << "ERROR! FindProfessionCitizenTask can't have null building";
}

void FindProfessionCitizenTask::start() {
    guardedStep(QNL_HERE, "FindProfessionCitizenTask.start", [this] {
        markStarted(PATH_TASK_FIND_PROFESSION_CITIZEN);
        reset();
        const D3DXVECTOR2 at = building->getPos();
        for (const std::shared_ptr<Human>& citizen : GameMap::getInstance()->getCitizens()) {
            if (!citizen->getWorkRole().empty() || citizen->getAge() < citizen->getAdultAge())
                continue;
            const D3DXVECTOR2 pos = citizen->getPos();
            const float dx = pos.x - at.x, dy = pos.y - at.y;
            const float distance = dx * dx + dy * dy;
            if (!(distance < maxDistanceSq))
                continue;
            D3DXVECTOR3 door;
            if (building->getDoorPosition(pos, door))
                addCandidate(distance, *citizen, door);
        }
        setCandidateCount(PATH_TASK_FIND_PROFESSION_CITIZEN, getCandidatesCount());
        addCandidatePaths(maxPaths);
    });
}

bool FindProfessionCitizenTask::perform(const std::string& profession) {
    bool placed = false;
    guardedStep(QNL_HERE, "FindProfessionCitizenTask.perform", [&] {
        GameMapTask::perform();
        if (paths.empty())
            return;
        clearInvalidPaths();
        takeShortestPaths([&](PathWorkerObject& object) {
            const std::shared_ptr<Human> citizen = object.worker.lock();
            if (!citizen)
                return true;
            citizen->setWorkRole(profession);
            GameMap::getInstance()->releaseHolderTransportStorage(citizen.get());
            citizen->setWorkHouse(building);
            placed = true;
            return false;
        });
    });
    return placed;
}

} // namespace QNL
