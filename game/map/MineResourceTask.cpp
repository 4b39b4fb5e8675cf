#include "game/map/MineResourceTask.h"

#include "game/actions/BuildingArea.h"
#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/map/GameMap.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/world/DebugInfo.h"
#include "game/world/GameResource.h"

#include <engine/core/Guarded.h>

#include <cstdlib>
#include <engine/core/RandomStream.h>

namespace QNL {

void MineResourceTask::start() {
    guardedStep(QNL_HERE, "MineResourceTask.start", [this] {
        markStarted(PATH_TASK_MINE_RESOURCE);
        GameMap* map = GameMap::getInstance();
        GameResourceSource* source = map->popResourceToRemove();
        if (!source)
            return;
        if (!initTask(*source))
            map->addResourceToRemove(source->getUID(), true);
    });
}

bool MineResourceTask::initTask(const GameResourceSource& source) {
    bool made = false;
    guardedStep(QNL_HERE, "MineResourceTask.initTask", [this, &source, &made] {
        reset();
        const size_t count = addLaborerCandidates(source.getPos3D());
        setCandidateCount(PATH_TASK_MINE_RESOURCE, count);
        made = addCandidatePaths(100) > 0;
        if (made)
            resourceUid = source.getUID();
    });
    return made;
}

bool MineResourceTask::clearFromBuildingArea(GameResourceSource& source) {
    GameMap* map = GameMap::getInstance();
    const D3DXVECTOR2 at = source.getPos();
    for (const ObjectList<Building>* list : {&map->getBuildings(), &map->getRoads()})
        for (const std::shared_ptr<Building>& building : *list) {
            const BuildingArea area = building->getCleaningArea();
            if (!area.inBounds(at) || !area.containPoint(at))
                continue;
            // One of 256 evenly spaced directions.
            const double angle = static_cast<double>(randomNumber() & 255) * 2.0 * 3.141592653589793 / 256.0;
            map->removeResourceInstance(&source, false, false, static_cast<float>(angle));
            return true;
        }
    return false;
}

void MineResourceTask::perform() {
    guardedStep(QNL_HERE, "MineResourceTask.perform", [this] {
        GameMapTask::perform();
        GameMap* map = GameMap::getInstance();
        if (resourceUid != 0) {
            if (map->isResourceRemoving(resourceUid)) {
                resourceUid = 0;
                reset();
                return;
            }
            GameResourceSource* source =
                map->bigResourceGrid ? map->bigResourceGrid->getResourceByUID(resourceUid) : nullptr;
            if (source) {
                bool assigned = false;
                bool cleared = false;
                bool urgent = true;
                if (!paths.empty()) {
                    clearInvalidPaths();
                    const bool reachable = !paths.empty();
                    urgent = reachable;
                    takeShortestPaths([source, &assigned](PathWorkerObject& candidate) {
                        const std::shared_ptr<Human> citizen = candidate.worker.lock();
                        if (!citizen || !isStillFree(*citizen))
                            return true;
                        // Whatever the script answers, the source is now the citizen's.
                        citizen->mineSource(source);
                        assigned = true;
                        return false;
                    });
                    if (!reachable)
                        cleared = clearFromBuildingArea(*source);
                }
                if (!cleared && !assigned)
                    map->addResourceToRemove(resourceUid, urgent);
            }
        }
        resourceUid = 0;
        reset();
    });
}

} // namespace QNL
