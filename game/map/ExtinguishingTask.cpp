#include "game/map/ExtinguishingTask.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/world/DebugInfo.h"

#include <engine/core/Guarded.h>

namespace QNL {

namespace {

constexpr uint32_t extinguishingMaxPaths = 10;

} // namespace

void ExtinguishingTask::start() {
    guardedStep(QNL_HERE, "ExtinguishingTask.start", [this] {
        markStarted(PATH_TASK_EXTINGUISHING);
        GameMap* map = GameMap::getInstance();
        const Buildings burning = map->getBuildingsWithStatus(BURNING);
        if (burning.empty())
            return;
        // Without water near the first fire nobody is sent to any.
        const float radius = GameConfig::getInstance()->params.getFloat("findResourcesRadius");
        if (map->getNearestBarnWithRes(nullptr, burning.front()->getPos(), radius, "water", false))
            initTask(burning);
    });
}

bool ExtinguishingTask::initTask(const Buildings& burning) {
    bool requested = false;
    guardedStep(QNL_HERE, "ExtinguishingTask.initTask", [this, &burning, &requested] {
        reset();
        addBuildingPivotCandidates(burning, GameConfig::getInstance()->params.getFloat("extinguishingRadius"),
                                   [](Human& citizen) {
                                       return !citizen.isChild() && isLiveObjectAvailable(&citizen, true);
                                   });
        setCandidateCount(PATH_TASK_EXTINGUISHING, getCandidatesCount());
        requested = addCandidatePaths(extinguishingMaxPaths) > 0;
    });
    return requested;
}

void ExtinguishingTask::perform() {
    guardedStep(QNL_HERE, "ExtinguishingTask.perform", [this] {
        GameMapTask::perform();
        // Everybody still free goes, even to a fire that went out meanwhile.
        sendToBuildingPivots([](Human& citizen, Building& building) { citizen.fireFight(&building); });
        reset();
    });
}

} // namespace QNL
