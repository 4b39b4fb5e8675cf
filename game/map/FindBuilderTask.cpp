#include "game/map/FindBuilderTask.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/BuildingType.h"
#include "game/map/BuildingAreaPileCollector.h"
#include "game/map/GameMap.h"
#include "game/map/LaborerBuildTask.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/world/DebugInfo.h"
#include "game/world/Game.h"
#include "game/world/GameResource.h"
#include "game/world/GameResourcesGrid.h"
#include "game/world/ResourceOut.h"

#include <engine/core/Guarded.h>

#include <Navigation/QuadTreePath.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace QNL {

namespace {

// Logs, stone, ore and hay: what builders clear off a site.
constexpr uint16_t builderObstacleClassMask = 0x47;

// The sources of the masked classes inside the area's cell bounds, in visiting order.
struct BuilderObstacleCollector {
    BuildingArea area;
    std::vector<GameResourceSource*> result;

    void visit(GameResourceSource* source) {
        if ((source->getResourceClass() & builderObstacleClassMask) != 0 && area.inBounds(source->getPos()))
            result.push_back(source);
    }
};

// Whether a builder may stand at the pivot: no citizen or stranger stands or walks within 0.5.
bool builderPivotFree(const Pivot& pivot, const std::vector<OccupiedPoint>& occupied) {
    return std::none_of(occupied.begin(), occupied.end(), [&pivot](const OccupiedPoint& p) {
        const float dx = pivot.position.x - p.x, dy = pivot.position.z - p.y;
        return p.uid != 0 && dx * dx + dy * dy < 0.25f;
    });
}

// Roads and terraforming areas take citizens without a role as builders too.
bool builderTakesUnassigned(const Building& site) {
    return site.getType() == Road || !site.getConfig();
}

} // namespace

bool FindBuilderTask::findClearingTarget(const Building& site, D3DXVECTOR3& target) {
    GameMap* map = GameMap::getInstance();
    BuilderObstacleCollector collector;
    collector.area = site.getCleaningArea();
    if (map->bigResourceGrid)
        GameResourcesGrid::visitInRect(*map->bigResourceGrid, collector);
    for (const GameResourceSource* source : collector.result)
        if (site.area.containPoint(source->getPos())) {
            target = source->getPos3D();
            return true;
        }
    BuildingAreaPileCollector piles;
    piles.area = site.area;
    map->collectObjectsInRect(piles);
    if (piles.result.empty())
        return false;
    target = piles.result.front()->getGroundPos();
    return true;
}

void FindBuilderTask::start() {
    guardedStep(QNL_HERE, "FindBuilderTask.start", [this] {
        markStarted(PATH_TASK_FIND_BUILDER);
        reset();
        GameMap* map = GameMap::getInstance();
        const std::deque<uint32_t> queue = map->getConstructionQueue();
        if (queue.empty())
            return;
        const Human* controlled = Game::instance().getWorkerControlled();
        std::vector<Human*> builders;
        std::vector<Human*> unassigned;
        for (const std::shared_ptr<Human>& citizen : map->getCitizens()) {
            if (!citizen->isAdult() || citizen.get() == controlled)
                continue;
            bool hasWorkHouse = false;
            const std::string role = citizen->getWorkRoleAndHouse(hasWorkHouse);
            if (hasWorkHouse)
                continue;
            if (role == "builder")
                builders.push_back(citizen.get());
            else if (role.empty() && !map->getHolderTransportStorage(citizen->getUID()))
                unassigned.push_back(citizen.get());
        }
        const Human* from = !builders.empty()     ? builders.front()
                            : !unassigned.empty() ? unassigned.front()
                                                  : nullptr;

        for (const uint32_t uid : queue) {
            const std::shared_ptr<Building> site = map->findBuilding(uid);
            if (!site || site->isPaused() || !site->isBuildNow() ||
                site->getWorkerCount() >= site->getMaxWorkerCount())
                continue;
            D3DXVECTOR3 target(0.0f, 0.0f, 0.0f);
            std::vector<Pivot> pivots;
            if (LaborerBuildTask::isLaborerStage(*site)) {
                if (!LaborerBuildTask::hasLaborerWork(*site) ||
                    !site->getDoorPosition(from ? from->getPos() : site->getPos(), target))
                    continue;
            } else if (site->getState() == BUILDING_PLACED) {
                if (!findClearingTarget(*site, target))
                    continue;
            } else if (site->getType() == Road) {
                if (!site->getDoorPosition(site->getPos(), target))
                    continue;
            } else {
                site->collectPivots("Build_", pivots);
                const std::vector<OccupiedPoint>& occupied = map->occupiedPoints;
                if (std::none_of(pivots.begin(), pivots.end(),
                                 [&occupied](const Pivot& pivot) { return builderPivotFree(pivot, occupied); }))
                    continue;
            }
            const bool atPivots = !pivots.empty();

            // Until one citizen of a list can walk to the target, those who cannot are passed
            // over; the rest of the list is taken without the test.
            auto addCandidates = [&](const std::vector<Human*>& list) {
                bool walkTested = false;
                for (Human* citizen : list) {
                    D3DXVECTOR3 at = target;
                    if (atPivots) {
                        const Pivot pivot = map->getFreePivot(pivots, citizen);
                        if (!pivot.isValid())
                            continue;
                        at = pivot.position;
                    }
                    if (!walkTested) {
                        if (!citizen->canWalk(at))
                            continue;
                        walkTested = true;
                    }
                    const D3DXVECTOR2 p = citizen->getPos();
                    const float dx = p.x - at.x, dy = p.y - at.z;
                    addCandidate(dx * dx + dy * dy, *citizen, at);
                }
            };
            addCandidates(builders);
            if (builderTakesUnassigned(*site))
                addCandidates(unassigned);

            setCandidateCount(PATH_TASK_FIND_BUILDER, getCandidatesCount());
            if (addCandidatePaths(10) > 0) {
                buildingUid = uid;
                return;
            }
        }
    });
}

void FindBuilderTask::perform() {
    guardedStep(QNL_HERE, "FindBuilderTask.perform", [this] {
        GameMapTask::perform();
        GameMap* map = GameMap::getInstance();
        const std::shared_ptr<Building> site = buildingUid ? map->findBuilding(buildingUid) : nullptr;
        if (site && !paths.empty() && site->isBuildNow()) {
            clearInvalidPaths();
            const bool takesUnassigned = builderTakesUnassigned(*site);
            takeShortestPaths([&](PathWorkerObject& candidate) {
                if (site->getWorkerCount() >= site->getMaxWorkerCount())
                    return false;
                const std::shared_ptr<Human> citizen = candidate.worker.lock();
                if (!citizen || citizen->getWorkHouse())
                    return true;
                const std::string role = citizen->getWorkRole();
                if (role != "builder" && !(role.empty() && takesUnassigned))
                    return true;
                map->releaseHolderTransportStorage(citizen.get());
                citizen->setWorkHouse(site.get());
                // A busy citizen still joins the workers; it only misses the call.
                if (isLiveObjectAvailable(citizen.get(), true))
                    site->callUpdateBuild(citizen.get(), true);
                return true;
            });
        }
        buildingUid = 0;
        reset();
    });
}

} // namespace QNL
