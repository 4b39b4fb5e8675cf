#include "game/map/LaborerBuildTask.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/world/DebugInfo.h"

#include <engine/core/Guarded.h>

#include <Navigation/QuadTreePath.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace QNL {

namespace {

// The status icons of a blocked delivery.
constexpr uint32_t laborerIconNoIngredients = 0;
constexpr uint32_t laborerIconNoBarn = 12;
// The least of a surplus a labourer's trip carries out to a barn.
constexpr uint32_t surplusLoadUnits = 1;

} // namespace

bool LaborerBuildTask::isLaborerStage(const Building& site) {
    const unsigned int state = site.getState();
    if (state == BUILDING_CONSTRUCTION)
        return !site.hasFlag(COMPLETE);
    if (state == BUILDING_DEMOLITION)
        return !site.isStorageEmpty();
    return false;
}

bool LaborerBuildTask::hasLaborerWork(Building& site) {
    const std::map<std::string, uint32_t> need = site.getResourcesToBuilding();
    ResourceList stock = site.getResources();
    for (const auto& entry : need)
        stock.emplace(entry.first, 0u);
    GameMap* map = GameMap::getInstance();
    const float radius = GameConfig::getInstance()->params.getFloat("findBuildResourcesRadius");
    const D3DXVECTOR2 at = site.getPos();
    for (const auto& entry : stock) {
        const std::string& name = entry.first;
        const auto wanted = need.find(name);
        // Signed sums: a pick reservation beyond the stock is no surplus and hides no shortage.
        const int64_t required = wanted == need.end() ? 0 : static_cast<int64_t>(wanted->second);
        const int64_t stored = entry.second;
        const int64_t pick = site.getPickReservation(name);
        const int64_t projected = stored + site.getPutReservation(name) + pick;
        if (projected < required) {
            if (const Building* barn = map->getNearestBarnWithRes(nullptr, at, radius, name, false)) {
                const int64_t deficit = required - projected;
                const int64_t barnStored = barn->getResourceCount(name);
                const int64_t available =
                    barnStored == 0 ? 0 : std::max<int64_t>(0, barnStored + barn->getPickReservation(name));
                if (std::min(deficit, available) > 0)
                    return true;
            }
            site.showIcon(laborerIconNoIngredients);
        } else if (stored + pick > required) {
            // A barn with room for part of the surplus will do: the labourers carry it out in
            // loads, each to a barn with room for it, so no barn needs room for all of it.
            if (map->getNearestBarnToDeposit(nullptr, at, name, surplusLoadUnits, nullptr, false))
                return true;
            if (name != "water")
                site.showIcon(laborerIconNoBarn);
        }
    }
    return false;
}

void LaborerBuildTask::start() {
    guardedStep(QNL_HERE, "LaborerBuildTask.start", [this] {
        markStarted(PATH_TASK_LABORER_BUILD);
        reset();
        GameMap* map = GameMap::getInstance();
        const std::deque<uint32_t> queue = map->getConstructionQueue();
        if (queue.empty())
            return;
        std::vector<Human*> laborers;
        for (const std::shared_ptr<Human>& citizen : map->getCitizens())
            if (isLaborerCandidate(*citizen, false))
                laborers.push_back(citizen.get());
        for (const uint32_t uid : queue) {
            const std::shared_ptr<Building> site = map->findBuilding(uid);
            if (!site || site->isPaused() || !site->isBuildNow() || !isLaborerStage(*site) || !hasLaborerWork(*site))
                continue;
            const D3DXVECTOR2 from = laborers.empty() ? site->getPos() : laborers.front()->getPos();
            D3DXVECTOR3 door;
            if (!site->getDoorPosition(from, door))
                continue;
            for (Human* laborer : laborers) {
                const D3DXVECTOR2 p = laborer->getPos();
                const float dx = p.x - door.x, dy = p.y - door.z;
                addCandidate(dx * dx + dy * dy, *laborer, door);
            }
            setCandidateCount(PATH_TASK_LABORER_BUILD, getCandidatesCount());
            if (addCandidatePaths(10) > 0) {
                buildingUid = uid;
                return;
            }
        }
    });
}

void LaborerBuildTask::perform() {
    guardedStep(QNL_HERE, "LaborerBuildTask.perform", [this] {
        GameMapTask::perform();
        GameMap* map = GameMap::getInstance();
        const std::shared_ptr<Building> site = buildingUid ? map->findBuilding(buildingUid) : nullptr;
        if (site && !paths.empty() && site->isBuildNow()) {
            clearInvalidPaths();
            takeShortestPaths([&](PathWorkerObject& candidate) {
                const std::shared_ptr<Human> citizen = candidate.worker.lock();
                if (!citizen || !isLiveObjectAvailable(citizen.get(), true) ||
                    map->getHolderTransportStorage(citizen->getUID()))
                    return true;
                // A negative answer refuses the citizen: the next one is asked.
                return site->callUpdateBuild(citizen.get(), false) < 0;
            });
        }
        buildingUid = 0;
        reset();
    });
}

} // namespace QNL
