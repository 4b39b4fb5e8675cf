#include "game/map/ExtinguishingTask.h"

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
        const float radius = GameConfig::getInstance()->params.getFloat("extinguishingRadius");
        const float radiusSq = radius * radius;
        for (const std::shared_ptr<Human>& citizen : GameMap::getInstance()->getCitizens()) {
            if (citizen->isChild() || !isLiveObjectAvailable(citizen.get(), true))
                continue;
            const D3DXVECTOR2 at = citizen->getPos();
            for (const std::shared_ptr<Building>& building : burning) {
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
        setCandidateCount(PATH_TASK_EXTINGUISHING, candidates.size());
        requested = addCandidatePaths(extinguishingMaxPaths) > 0;
    });
    return requested;
}

void ExtinguishingTask::perform() {
    guardedStep(QNL_HERE, "ExtinguishingTask.perform", [this] {
        GameMapTask::perform();
        if (!paths.empty()) {
            clearInvalidPaths();
            // Everybody still free goes, even to a fire that went out meanwhile.
            takeShortestPaths([](PathWorkerObject& object) {
                const auto& candidate = static_cast<PathWorkerToBuildingObject&>(object);
                const std::shared_ptr<Human> citizen = candidate.worker.lock();
                const std::shared_ptr<Building> building = candidate.building.lock();
                if (citizen && building && isLiveObjectAvailable(citizen.get(), true))
                    citizen->fireFight(building.get());
                return true;
            });
        }
        reset();
    });
}

} // namespace QNL
