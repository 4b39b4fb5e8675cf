#include "game/map/TransportResourceTask.h"

#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/config/ResourceConfig.h"
#include "game/map/GameMap.h"
#include "game/world/DebugInfo.h"
#include "game/world/ResourceOut.h"

#include <engine/core/Guarded.h>

#include <algorithm>

namespace QNL {

uint32_t TransportResourceTask::carrierLoad(const std::string& resource) {
    const GameConfig* config = GameConfig::getInstance();
    const uint32_t capacity = static_cast<uint32_t>(std::max(config->peasantCarryingCapacity, 0));
    const uint32_t weight = std::max(config->getResourceCfg(resource).weight, 1u);
    return capacity / weight;
}

void TransportResourceTask::start() {
    guardedStep(QNL_HERE, "TransportResourceTask.start", [this] {
        markStarted(PATH_TASK_TRANSPORT_RESOURCE);
        GameMap* map = GameMap::getInstance();
        const std::shared_ptr<ResourceOut> pile = map->popFreeResourceOut();
        if (!pile)
            return;
        const std::string name = pile->getFirstResource();
        if (name.empty())
            return;
        const uint32_t amount = std::min(pile->getResourceCount(name), carrierLoad(name));
        // Only a test that a load could go somewhere: the carrier's script picks the barn.
        if (!map->findBarnToDeposit(nullptr, pile->getPos(), {{name, amount}}, nullptr, false)) {
            map->pushFreeResourceOut(pile->getUID(), false);
            return;
        }
        if (!initTask(*pile))
            map->pushFreeResourceOut(pile->getUID(), true);
    });
}

bool TransportResourceTask::initTask(const ResourceOut& pile) {
    bool made = false;
    guardedStep(QNL_HERE, "TransportResourceTask.initTask", [this, &pile, &made] {
        reset();
        const size_t count = addLaborerCandidates(pile.getGroundPos());
        setCandidateCount(PATH_TASK_TRANSPORT_RESOURCE, count);
        made = addCandidatePaths(100) > 0;
        if (made)
            resourceOutUid = pile.getUID();
    });
    return made;
}

void TransportResourceTask::perform() {
    guardedStep(QNL_HERE, "TransportResourceTask.perform", [this] {
        GameMapTask::perform();
        GameMap* map = GameMap::getInstance();
        const std::shared_ptr<ResourceOut> pile = resourceOutUid ? map->findResourceOut(resourceOutUid) : nullptr;
        // Since start a builder's site may have handed the pile out: a holder keeps it, and
        // one given back to the queue leaves it again while it is served here.
        if (pile && map->takeFreeResourceOut(resourceOutUid)) {
            if (paths.empty()) {
                map->pushFreeResourceOut(resourceOutUid, true);
            } else {
                bool assigned = false;
                clearInvalidPaths();
                const size_t reachable = paths.size();
                bool urgent = reachable != 0;
                takeShortestPaths([&pile, &assigned, &urgent, map](PathWorkerObject& candidate) {
                    const std::shared_ptr<Human> citizen = candidate.worker.lock();
                    if (!citizen || !isStillFree(*citizen))
                        return true;
                    if (!citizen->transferResourceOut(pile.get())) {
                        urgent = false;
                        return true;
                    }
                    map->reserveHolderTransportStorage(pile->getUID(), citizen->getUID());
                    assigned = true;
                    return false;
                });
                if (reachable == 0)
                    map->queueResourceOutRemoval(pile->getUID());
                else if (!assigned)
                    map->pushFreeResourceOut(resourceOutUid, urgent);
            }
        }
        resourceOutUid = 0;
        reset();
    });
}

} // namespace QNL
