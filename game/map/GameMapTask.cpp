#include "game/map/GameMapTask.h"

#include "game/buildings/Building.h"
#include "game/buildings/Pivot.h"
#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/map/PathWorkerToBuildingObject.h"
#include "game/world/DebugInfo.h"

#include <engine/core/Guarded.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace QNL {

namespace {

// The candidates' key order: ascending, a key that is not a number (a citizen or target
// without a place) after every other, so that it leaves the order of the rest as it is.
bool nearerKey(float a, float b) {
    return a < b || (std::isnan(b) && !std::isnan(a));
}

} // namespace

GameMapTask::~GameMapTask() = default;

void GameMapTask::perform() {
    guardedStep(QNL_HERE, "GameMapTask.perform", [this] { find(); });
}

std::unique_ptr<PathWorkerObject> GameMapTask::makeCandidate(const ListedCandidate& entry) {
    if (entry.building)
        return std::make_unique<PathWorkerToBuildingObject>(entry.distance, entry.worker->weak_from_this(),
                                                            entry.target, entry.building->weak_from_this());
    return std::make_unique<PathWorkerObject>(entry.distance, entry.worker->weak_from_this(), entry.target);
}

bool GameMapTask::selectNearestApart(const std::vector<ListedCandidate>& listed, size_t count,
                                     std::vector<std::pair<float, uint32_t>>& nearest) {
    nearest.clear();
    nearest.reserve(listed.size());
    for (size_t i = 0; i < listed.size(); ++i)
        nearest.emplace_back(listed[i].distance, static_cast<uint32_t>(i));
    const auto closer = [](const std::pair<float, uint32_t>& a, const std::pair<float, uint32_t>& b) {
        return nearerKey(a.first, b.first);
    };
    count = std::min(count, nearest.size());
    if (count < nearest.size())
        std::nth_element(nearest.begin(), nearest.begin() + static_cast<std::ptrdiff_t>(count), nearest.end(),
                         closer);
    std::sort(nearest.begin(), nearest.begin() + static_cast<std::ptrdiff_t>(count), closer);
    // After nth_element none behind count is nearer than the one at count.
    for (size_t i = 1; i < count; ++i)
        if (!nearerKey(nearest[i - 1].first, nearest[i].first))
            return false;
    if (count > 0 && count < nearest.size() && !nearerKey(nearest[count - 1].first, nearest[count].first))
        return false;
    nearest.resize(count);
    return true;
}

void GameMapTask::addAndCount(const D3DXVECTOR3& start, const D3DXVECTOR3& target, PathWorkerObject* candidate,
                              uint32_t& added) {
    // Without a map path finder addPath deletes the candidate and appends nothing.
    const size_t before = paths.size();
    addPath(start, target, candidate);
    added += static_cast<uint32_t>(paths.size() - before);
}

// The listed citizens live while the start runs: each of the nearest becomes a request, in the
// order std::sort by distance gives them. When the nearest are all apart from each other and
// from the rest, that order is the only one sorted: they are taken without sorting the rest.
uint32_t GameMapTask::addListedPaths(uint32_t maxCount) {
    uint32_t added = 0;
    const auto add = [this, &added](const ListedCandidate& entry) {
        const D3DXVECTOR2 at = entry.worker->getPos();
        addAndCount(D3DXVECTOR3(at.x, 0.0f, at.y), entry.target, makeCandidate(entry).release(), added);
    };
    thread_local std::vector<std::pair<float, uint32_t>> nearest;
    if (selectNearestApart(listed, maxCount, nearest)) {
        for (const std::pair<float, uint32_t>& entry : nearest)
            add(listed[entry.second]);
    } else {
        std::sort(listed.begin(), listed.end(), [](const ListedCandidate& a, const ListedCandidate& b) {
            return nearerKey(a.distance, b.distance);
        });
        for (const ListedCandidate& entry : listed) {
            if (added >= maxCount)
                break;
            add(entry);
        }
    }
    listed.clear();
    return added;
}

uint32_t GameMapTask::addCandidatePaths(uint32_t maxCount) {
    if (!listed.empty()) {
        if (candidates.empty())
            return addListedPaths(maxCount);
        // Both kinds rank together.
        for (const ListedCandidate& entry : listed)
            candidates.push_back(makeCandidate(entry));
        listed.clear();
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const std::unique_ptr<PathWorkerObject>& a, const std::unique_ptr<PathWorkerObject>& b) {
                  return nearerKey(a->distance, b->distance);
              });
    uint32_t added = 0;
    for (std::unique_ptr<PathWorkerObject>& candidate : candidates) {
        if (added >= maxCount)
            break;
        const std::shared_ptr<Human> citizen = candidate->worker.lock();
        if (!citizen)
            continue;
        const D3DXVECTOR2 at = citizen->getPos();
        const D3DXVECTOR3 target = candidate->target;
        addAndCount(D3DXVECTOR3(at.x, 0.0f, at.y), target, candidate.release(), added);
    }
    candidates.clear();
    return added;
}

bool GameMapTask::isLaborerCandidate(Human& citizen, bool teenAllowed) {
    if (teenAllowed ? citizen.isChild() : !citizen.isAdult())
        return false;
    if (!isLiveObjectAvailable(&citizen, true))
        return false;
    GameMap* map = GameMap::getInstance();
    if (map->hasHolderTransportStorage(citizen.getUID()))
        return false;
    return citizen.readWorkRoleAndHouse([](const std::string& role, bool hasWorkHouse) {
        if (role.empty() || !hasWorkHouse)
            return true;
        return role != "builder" && GameConfig::getInstance()->allowsLaborerTasks(role);
    });
}

bool GameMapTask::isStillFree(Human& citizen) {
    return isLiveObjectAvailable(&citizen, true) &&
           !GameMap::getInstance()->hasHolderTransportStorage(citizen.getUID());
}

size_t GameMapTask::addLaborerCandidates(const D3DXVECTOR3& target) {
    size_t added = 0;
    for (const std::shared_ptr<Human>& citizen : GameMap::getInstance()->getCitizens()) {
        if (!isLaborerCandidate(*citizen, false))
            continue;
        const D3DXVECTOR2 at = citizen->getPos();
        const float dx = at.x - target.x;
        const float dy = at.y - target.z;
        addCandidate(dx * dx + dy * dy, *citizen, target);
        ++added;
    }
    return added;
}

namespace {

// A building's "Build_" pivots with who stands at each, read once per candidate search: the
// occupied points change only between steps.
struct BuildPivotSite {
    bool read = false;
    std::vector<Pivot> pivots;
    std::vector<GameMap::PivotOccupants> occupants;

    void readOnce(const Building& building, const GameMap& map) {
        if (read)
            return;
        read = true;
        building.collectPivots("Build_", pivots);
        occupants.reserve(pivots.size());
        for (const Pivot& pivot : pivots)
            occupants.push_back(map.findPivotOccupants(pivot));
    }
};

} // namespace

void GameMapTask::addBuildingPivotCandidates(const Buildings& buildings, float radius,
                                             const std::function<bool(Human&)>& admit) {
    const float radiusSq = radius * radius;
    GameMap* map = GameMap::getInstance();
    std::vector<BuildPivotSite> sites(buildings.size());
    std::vector<const Pivot*> free;
    for (const std::shared_ptr<Human>& citizen : map->getCitizens()) {
        if (!admit(*citizen))
            continue;
        const D3DXVECTOR2 at = citizen->getPos();
        const ObjectUID self = citizen->getUID();
        for (size_t i = 0; i < buildings.size(); ++i) {
            const std::shared_ptr<Building>& building = buildings[i];
            const D3DXVECTOR2 to = building->getPos();
            const float distanceSq = (at.x - to.x) * (at.x - to.x) + (at.y - to.y) * (at.y - to.y);
            if (distanceSq >= radiusSq)
                continue;
            BuildPivotSite& site = sites[i];
            site.readOnce(*building, *map);
            free.clear();
            for (size_t k = 0; k < site.pivots.size(); ++k)
                if (!site.occupants[k].takenFor(self))
                    free.push_back(&site.pivots[k]);
            const Pivot* pivot = GameMap::chooseWalkablePivot(free.data(), free.size(), citizen.get());
            if (!pivot)
                continue;
            addCandidate(distanceSq, *citizen, pivot->getPos3D(), building.get());
        }
    }
}

void GameMapTask::sendToBuildingPivots(const std::function<void(Human&, Building&)>& send) {
    if (paths.empty())
        return;
    clearInvalidPaths();
    takeShortestPaths([&send](PathWorkerObject& object) {
        const auto& candidate = static_cast<PathWorkerToBuildingObject&>(object);
        const std::shared_ptr<Human> citizen = candidate.worker.lock();
        const std::shared_ptr<Building> building = candidate.building.lock();
        if (citizen && building && isLiveObjectAvailable(citizen.get(), true))
            send(*citizen, *building);
        return true;
    });
}

void GameMapTask::markStarted(int record) {
    pathsTaskRecords[record].started = true;
}

void GameMapTask::setCandidateCount(int record, size_t count) {
    pathsTaskRecords[record].pathCount = static_cast<uint32_t>(count);
}

} // namespace QNL
