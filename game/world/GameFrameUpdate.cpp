#include "game/world/GameFrameUpdate.h"

#include "game/map/GameMap.h"

#include <engine/jobs/AsycJobJustWaitTasks.h>
#include <engine/jobs/JobTemplates.h>
#include <engine/jobs/TaskManager.h>

namespace QNL {

namespace {
std::shared_ptr<AsyncJob> frameUpdateEndJob;
} // namespace

void startGameFrameUpdate(unsigned gameStep) {
    GameMap* map = GameMap::getInstance();
    // The queued living objects join the lists at once, on this thread.
    AsynJobRunFunc<unsigned, AsyncJob> animalsCreate(
        "AnimalsCreate", [map](unsigned) { map->addNewLiveObjects(); }, gameStep);
    animalsCreate.execute();
    // Growth and the ecosystem come with the world-update jobs; the wild animals run here.
    std::vector<std::shared_ptr<AsyncJob>> jobs;
    map->prepareWildAnimalJobs(jobs, gameStep, gameStep);
    auto end = std::make_shared<AsycJobJustWaitTasks>("GameFrameUpdateEnd");
    if (map->getWildAnimals().empty()) {
        // Only the chain's barriers: they are passed at once, like the end.
        for (const std::shared_ptr<AsyncJob>& barrier : jobs)
            barrier->execute();
        end->execute();
    } else {
        end->addDependencies(jobs);
        std::vector<std::shared_ptr<AsyncJob>> all = jobs;
        all.push_back(end);
        TaskManager::getInstance()->addTasks(all);
    }
    frameUpdateEndJob = end;
}

std::shared_ptr<AsyncJob> getFrameUpdateEndJob() {
    return frameUpdateEndJob;
}

} // namespace QNL
