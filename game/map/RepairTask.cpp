#include "game/map/RepairTask.h"

#include "game/buildings/Building.h"
#include "game/buildings/Pivot.h"
#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/map/PathWorkerToBuildingObject.h"
#include "game/world/DebugInfo.h"

#include <engine/core/Guarded.h>

namespace QNL {

namespace {

constexpr uint32_t repairMaxPaths = 10;

bool repairNeeded(const Building& building) {
    return building.isDamaged() && building.isBuilt();
}

} // namespace

void RepairTask::start() {
    guardedStep(QNL_HERE, "RepairTask.start", [this] {
        markStarted(PATH_TASK_REPAIR);
        Buildings damaged;
        for (const std::shared_ptr<Building>& building : GameMap::getInstance()->getBuildings())
            if (repairNeeded(*building))
                damaged.push_back(building);
        if (!damaged.empty())
            initTask(damaged);
    });
}

bool RepairTask::initTask(const Buildings& damaged) {
    bool requested = false;
    guardedStep(QNL_HERE, "RepairTask.initTask", [this, &damaged, &requested] {
        reset();
        const float radius = GameConfig::getInstance()->params.getFloat("repairRadius");
        const float radiusSq = radius * radius;
        for (const std::shared_ptr<Human>& citizen : GameMap::getInstance()->getCitizens()) {
            if (!isLaborerCandidate(*citizen, true))
                continue;
            const D3DXVECTOR2 at = citizen->getPos();
            for (const std::shared_ptr<Building>& building : damaged) {
                const D3DXVECTOR2 to = building->getPos();
                const float distanceSq = (at.x - to.x) * (at.x - to.x) + (at.y - to.y) * (at.y - to.y);
                if (distanceSq >= radiusSq)
                    continue;
                const Pivot pivot = building->getFreeWorkerPivot("Build_", citizen.get());
                if (!pivot.isValid())
                    continue;
                candidates.push_back(
                    std::make_unique<PathWorkerToBuildingObject>(distanceSq, citizen, pivot.getPos3D(), building));
            }
        }
        setCandidateCount(PATH_TASK_REPAIR, candidates.size());
        requested = addCandidatePaths(repairMaxPaths) > 0;
    });
    return requested;
}

void RepairTask::perform() {
    guardedStep(QNL_HERE, "RepairTask.perform", [this] {
        GameMapTask::perform();
        if (!paths.empty()) {
            clearInvalidPaths();
            GameMap* map = GameMap::getInstance();
            // A building repaired or set on fire meanwhile gets nobody.
            takeShortestPaths([map](PathWorkerObject& object) {
                const auto& candidate = static_cast<PathWorkerToBuildingObject&>(object);
                const std::shared_ptr<Human> citizen = candidate.worker.lock();
                const std::shared_ptr<Building> building = candidate.building.lock();
                if (citizen && building && isLiveObjectAvailable(citizen.get(), true) &&
                    !map->getHolderTransportStorage(citizen->getUID()) && repairNeeded(*building))
                    citizen->repair(building.get());
                return true;
            });
        }
        reset();
    });
}

} // namespace QNL
