#include "game/world/GameFrameUpdate.h"

#include "game/map/GameMap.h"
#include "game/world/DeferredUids.h"
#include "game/world/GameResourcesGrid.h"

#include <engine/core/RandomScope.h>
#include <engine/jobs/AsyncJobWaitDepedencies.h>
#include <engine/jobs/JobTemplates.h>
#include <engine/jobs/TaskManager.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace QNL {

namespace {

// Lives for the whole process; released at exit.
GameFrameUpdate frameUpdateHolder;
std::function<void(const char*, bool)> frameUpdateTrace;

using GraphStepJob = AsynJobWaitRunFunc<unsigned int>;

std::function<void(unsigned int)> graphTracedBody(const char* name, void (*body)(uint32_t)) {
    return [name, body](unsigned int step) {
        if (frameUpdateTrace)
            frameUpdateTrace(name, false);
        body(step);
        if (frameUpdateTrace)
            frameUpdateTrace(name, true);
    };
}

std::shared_ptr<GraphStepJob> makeGraphStepJob(const char* name, void (*body)(uint32_t), uint32_t step) {
    return std::make_shared<GraphStepJob>(name, graphTracedBody(name, body), step);
}

// The objects that the frame's creating jobs make side by side take their ids when the last
// of them ends, job by job in the graph's order: the ids do not depend on which ran first.
struct FrameCreations {
    static constexpr int jobs = 3;
    DeferredUids made[jobs];
    std::atomic<int> running{jobs};
};

std::shared_ptr<GraphStepJob> makeCreatingJob(const char* name, void (*body)(uint32_t), uint32_t step,
                                              const std::shared_ptr<FrameCreations>& creations, int index) {
    std::function<void(unsigned int)> traced = graphTracedBody(name, body);
    auto numbered = [traced, creations, index](unsigned int s) {
        struct LastNumbers {
            FrameCreations& creations;
            ~LastNumbers() {
                if (creations.running.fetch_sub(1, std::memory_order_acq_rel) == 1)
                    for (DeferredUids& made : creations.made)
                        made.number();
            }
        } lastNumbers{*creations};
        const DeferredUids::Scope scope(creations->made[index]);
        traced(s);
    };
    return std::make_shared<GraphStepJob>(name, numbered, step);
}

// The barrier's body, then the placements held while the graph ran join their lists.
void jobGameFrameUpdateEndReleasing(uint32_t step) {
    jobGameFrameUpdateEnd(step);
    GameMap::getInstance()->releasePlacements();
}

std::atomic<bool> graphAlwaysOnWorkers{false};

// A small settlement whose wild animals are a batch for the posting thread gives the graph too
// little work for a hand-over: the frame's thread runs it.
bool graphRunsHere() {
    if (graphAlwaysOnWorkers.load(std::memory_order_relaxed))
        return false;
    const GameMap& map = *GameMap::getInstance();
    return map.isSmallSettlement() && map.wildAnimalsRunOnPoster();
}

} // namespace

void startGameFrameUpdate(uint32_t step, uint32_t frameTime) {
    // The jobs of the world update take their random seeds from the simulation's stream.
    RandomStream& random = GameMap::getInstance()->simulationRandom();
    const RandomScope randomScope(random);
    random.next64();
    // The queued living objects join the lists at once, on this thread, before any other
    // job of the frame exists.
    auto animalsCreate = std::make_shared<AsynJobRunFunc<unsigned int, AsyncJob>>(
        "AnimalsCreate", graphTracedBody("AnimalsCreate", jobAnimalsCreate), step);
    animalsCreate->execute();

    const auto creations = std::make_shared<FrameCreations>();
    auto plantCreate = makeCreatingJob("PlantCreate", jobPlantCreate, step, creations, 0);
    auto growResUpdate = makeCreatingJob("GrowResUpdate", jobGrowResUpdate, step, creations, 1);
    auto treeCreate = makeCreatingJob("TreeCreate", jobTreeCreate, step, creations, 2);
    auto smallResUpdate = makeGraphStepJob("SmallResUpdate", jobSmallResUpdate, step);

    std::vector<std::shared_ptr<AsyncJob>> jobs;
    GameMap::getInstance()->prepareWildAnimalJobs(jobs, step, frameTime);
    jobs.erase(std::remove(jobs.begin(), jobs.end(), nullptr), jobs.end());

    smallResUpdate->addDependency(plantCreate);
    smallResUpdate->addDependency(growResUpdate);
    smallResUpdate->addDependency(treeCreate);

    auto bigResUpdate = makeGraphStepJob("BigResUpdate", jobBigResUpdate, step);

    // The wild animals move only once both grids are current.
    for (const std::shared_ptr<AsyncJob>& job : jobs) {
        if (auto* waiting = dynamic_cast<AsyncJobWaitDepedencies*>(job.get())) {
            waiting->addDependency(smallResUpdate);
            waiting->addDependency(bigResUpdate);
        }
    }

    // AnimalsCreate is done already and never holds BigResUpdate back.
    bigResUpdate->addDependency(plantCreate);
    bigResUpdate->addDependency(growResUpdate);
    bigResUpdate->addDependency(treeCreate);
    bigResUpdate->addDependency(animalsCreate);

    auto end = makeGraphStepJob("GameFrameUpdateEnd", jobGameFrameUpdateEndReleasing, step);
    frameUpdateHolder.endJob = end;
    end->addDependency(smallResUpdate);
    end->addDependency(bigResUpdate);
    end->addDependencies(jobs);

    // The wild animals' scripts may place buildings and roads while the other jobs walk the
    // lists: those wait beside the lists until the barrier.
    GameMap::getInstance()->holdPlacements();
    if (graphRunsHere()) {
        // Each job after those it waits for.
        std::vector<std::shared_ptr<AsyncJob>> ordered{plantCreate, growResUpdate, treeCreate, smallResUpdate,
                                                       bigResUpdate};
        ordered.insert(ordered.end(), jobs.begin(), jobs.end());
        ordered.push_back(end);
        TaskManager::runTasksHere(ordered);
        return;
    }
    jobs.push_back(plantCreate);
    jobs.push_back(growResUpdate);
    jobs.push_back(treeCreate);
    jobs.push_back(smallResUpdate);
    jobs.push_back(bigResUpdate);
    jobs.push_back(end);
    TaskManager::getInstance()->addTasks(jobs);
}

std::shared_ptr<AsyncJob> getFrameUpdateEndJob() {
    return frameUpdateHolder.endJob;
}

void jobAnimalsCreate(uint32_t step) {
    GameMap* map = GameMap::getInstance();
    map->ecosystem.updateAnimalsCreation(step);
    map->addNewLiveObjects();
}

void jobPlantCreate(uint32_t step) {
    GameMap::getInstance()->ecosystem.updatePlantsCreation(step);
}

void jobGrowResUpdate(uint32_t step) {
    GameMap::getInstance()->updateGrowingResources(step);
}

void jobTreeCreate(uint32_t step) {
    Ecosystem& ecosystem = GameMap::getInstance()->ecosystem;
    ecosystem.updateTreesDestruction(step);
    ecosystem.updateTreesCreation(step);
}

void jobGameFrameUpdateEnd(uint32_t) {
    GameMap::getInstance()->clearNewResourceSources();
}

void setFrameGraphAlwaysOnWorkers(bool always) {
    graphAlwaysOnWorkers.store(always, std::memory_order_relaxed);
}

void setFrameUpdateTrace(std::function<void(const char*, bool)> trace) {
    frameUpdateTrace = std::move(trace);
}

} // namespace QNL
