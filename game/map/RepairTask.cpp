#include "game/map/RepairTask.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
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
        addBuildingPivotCandidates(damaged, GameConfig::getInstance()->params.getFloat("repairRadius"),
                                   [](Human& citizen) { return isLaborerCandidate(citizen, true); });
        setCandidateCount(PATH_TASK_REPAIR, getCandidatesCount());
        requested = addCandidatePaths(repairMaxPaths) > 0;
    });
    return requested;
}

void RepairTask::perform() {
    guardedStep(QNL_HERE, "RepairTask.perform", [this] {
        GameMapTask::perform();
        GameMap* map = GameMap::getInstance();
        // A building repaired or set on fire meanwhile gets nobody.
        sendToBuildingPivots([map](Human& citizen, Building& building) {
            if (!map->getHolderTransportStorage(citizen.getUID()) && repairNeeded(building))
                citizen.repair(&building);
        });
        reset();
    });
}

} // namespace QNL
