#include "game/map/GameMapTask.h"

#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/world/DebugInfo.h"

#include <engine/core/Guarded.h>

#include <algorithm>

namespace QNL {

GameMapTask::~GameMapTask() = default;

void GameMapTask::perform() {
    guardedStep(QNL_HERE, "GameMapTask.perform", [this] { find(); });
}

uint32_t GameMapTask::addCandidatePaths(uint32_t maxCount) {
    std::sort(candidates.begin(), candidates.end(),
              [](const std::unique_ptr<PathWorkerObject>& a, const std::unique_ptr<PathWorkerObject>& b) {
                  return a->distance < b->distance;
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
        addPath(D3DXVECTOR3(at.x, 0.0f, at.y), target, candidate.release());
        ++added;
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
    if (map->getHolderTransportStorage(citizen.getUID()))
        return false;
    const std::string role = citizen.getWorkRole();
    if (role.empty() || !citizen.getWorkHouse())
        return true;
    return role != "builder" && GameConfig::getInstance()->allowsLaborerTasks(role);
}

bool GameMapTask::isStillFree(Human& citizen) {
    return isLiveObjectAvailable(&citizen, true) && !GameMap::getInstance()->getHolderTransportStorage(citizen.getUID());
}

size_t GameMapTask::addLaborerCandidates(const D3DXVECTOR3& target) {
    size_t added = 0;
    for (const std::shared_ptr<Human>& citizen : GameMap::getInstance()->getCitizens()) {
        if (!isLaborerCandidate(*citizen, false))
            continue;
        const D3DXVECTOR2 at = citizen->getPos();
        const float dx = at.x - target.x;
        const float dy = at.y - target.z;
        candidates.push_back(std::make_unique<PathWorkerObject>(dx * dx + dy * dy, citizen, target));
        ++added;
    }
    return added;
}

void GameMapTask::markStarted(int record) {
    pathsTaskRecords[record].started = true;
}

void GameMapTask::setCandidateCount(int record, size_t count) {
    pathsTaskRecords[record].pathCount = static_cast<uint32_t>(count);
}

} // namespace QNL
