#include "game/map/FindProfessionBldTask.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/map/GameMap.h"
#include "game/map/PathWorkerToBuildingObject.h"
#include "game/world/DebugInfo.h"

#include <engine/core/Guarded.h>

#include <algorithm>
#include <map>
#include <set>

namespace QNL {

namespace {

// A building that may take one more worker of the profession now.
bool professionBldHasPlace(const Building& building) {
    return !building.isPaused() && building.getState() == BUILDING_BUILT &&
           building.getWorkerCount() < building.getMaxWorkerCount();
}

} // namespace

void FindProfessionBldTask::start() {
    guardedStep(QNL_HERE, "FindProfessionBldTask.start", [this] {
        markStarted(PATH_TASK_FIND_PROFESSION_BLD);
        reset();
        GameMap* map = GameMap::getInstance();
        std::map<std::string, std::vector<Human*>> groups;
        for (const std::shared_ptr<Human>& citizen : map->getCitizens()) {
            bool hasWorkHouse = false;
            std::string role = citizen->getWorkRoleAndHouse(hasWorkHouse);
            if (role.empty() || hasWorkHouse || role == "builder")
                continue;
            groups[std::move(role)].push_back(citizen.get());
        }
        if (groups.empty())
            return;
        std::vector<Building*> buildings;
        for (const auto& [role, group] : groups) {
            buildings.clear();
            for (const std::shared_ptr<Building>& building : map->getBuildings())
                if (professionBldHasPlace(*building) && building->getProfession() == role)
                    buildings.push_back(building.get());
            std::stable_sort(buildings.begin(), buildings.end(), [](const Building* a, const Building* b) {
                return a->getWorkerCount() < b->getWorkerCount();
            });
            for (Building* building : buildings) {
                const D3DXVECTOR2 at = building->getPos();
                D3DXVECTOR3 door;
                if (!building->getDoorPosition(at, door))
                    continue;
                // The door's leaf is the same for every citizen of the group: found once.
                const QuadTreeOptimized* doorLeaf = nullptr;
                const bool sameTarget = building->doorLeafForAll(doorLeaf);
                for (Human* citizen : group) {
                    if (sameTarget ? !citizen->canWalkTo(doorLeaf) : !building->canReach(citizen))
                        continue;
                    const D3DXVECTOR2 pos = citizen->getPos();
                    const float dx = pos.x - at.x, dy = pos.y - at.y;
                    addCandidate(dx * dx + dy * dy, *citizen, door, building);
                }
            }
        }
        setCandidateCount(PATH_TASK_FIND_PROFESSION_BLD, getCandidatesCount());
        addCandidatePaths(maxPaths);
    });
}

void FindProfessionBldTask::perform() {
    guardedStep(QNL_HERE, "FindProfessionBldTask.perform", [this] {
        GameMapTask::perform();
        if (!paths.empty()) {
            clearInvalidPaths();
            GameMap* map = GameMap::getInstance();
            std::set<std::shared_ptr<Building>> served;
            takeShortestPaths([map, &served](PathWorkerObject& object) {
                const std::shared_ptr<Human> citizen = object.worker.lock();
                const std::shared_ptr<Building> building =
                    static_cast<PathWorkerToBuildingObject&>(object).building.lock();
                if (!citizen || !building || citizen->getWorkHouse() || !professionBldHasPlace(*building) ||
                    served.count(building) != 0 || citizen->getWorkRole() != building->getProfession())
                    return true;
                map->releaseHolderTransportStorage(citizen.get());
                citizen->setWorkHouse(building.get());
                served.insert(building);
                return true;
            });
        }
        reset();
    });
}

} // namespace QNL
