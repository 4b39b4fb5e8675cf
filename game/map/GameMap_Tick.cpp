// The simulation step: gameUpdate, the map's update of one slice and its job batches.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/map/UpdateLuaObjectsJob.h"
#include "game/script/GameLuaMachine.h"
#include "game/world/Animal.h"

#include <engine/core/Guarded.h>
#include <engine/jobs/TaskManager.h>
#include <engine/scene/SkeletalCharacter.h>

#include <algorithm>

namespace QNL {

namespace {

constexpr uint64_t maxSliceMs = 500;

// Shared indices of the batches: reset by each poster before it makes its batch.
std::atomic<int32_t> buildingsIndex{0};
std::atomic<int32_t> roadsIndex{0};
LiveListCounters citizensCounters;
LiveListCounters strangersCounters;
LiveListCounters animalsCounters;
LiveListCounters wildAnimalsCounters;

unsigned workerCount() {
    return TaskManager::getInstance()->workerCount;
}

float toSeconds(uint64_t ms) {
    return static_cast<float>(static_cast<double>(ms)) * 0.001f;
}

// The mesh, then the character posed even when unseen while models hang on its bones.
template <class T> void visualUpdate(const ObjectList<T>& list, bool alwaysUpdate) {
    for (const std::shared_ptr<T>& object : list) {
        object->updateMesh();
        if (alwaysUpdate)
            if (SkeletalCharacter* character = object->getSkeleton())
                character->alwaysUpdate = object->haveBrushes();
    }
}

} // namespace

void forEachSimulationSlice(uint64_t stepMs, uint64_t frameMs,
                            const std::function<void(uint64_t, uint64_t, bool)>& slice) {
    uint64_t remaining = stepMs;
    uint64_t extra = frameMs;
    bool first = true;
    while (remaining != 0 || extra != 0) {
        const uint64_t length = std::min(remaining, maxSliceMs);
        slice(length, extra, !first);
        remaining = remaining > length ? remaining - length : 0;
        extra = 0;
        first = false;
    }
}

void runJobsAndWait(const std::vector<std::shared_ptr<AsyncJob>>& jobs, const std::function<void()>& whileWaiting) {
    if (GameLuaMachine::getInstance()->debugMode) {
        // List order already satisfies every dependency.
        for (const std::shared_ptr<AsyncJob>& job : jobs)
            job->execute();
        if (whileWaiting)
            whileWaiting();
        return;
    }
    if (!jobs.empty())
        TaskManager::getInstance()->addTasks(jobs);
    if (whileWaiting)
        whileWaiting();
    waitJobsReverse(jobs);
}

void gameUpdate(uint64_t stepMs, uint64_t frameMs) {
    {
        // Other threads call scripts too: the whole update holds the script lock.
        GameLuaMachine* machine = GameLuaMachine::getInstance();
        LuaMutexGuard lock(machine->getMainState());
        machine->update(toSeconds(stepMs), toSeconds(frameMs));
    }
    GameMap* map = GameMap::getInstance();
    forEachSimulationSlice(stepMs, frameMs, [map](uint64_t slice, uint64_t extra, bool later) {
        guardedStep(QNL_HERE, "gameUpdate(gameMap update)", [&] { map->update(slice, extra, later); });
    });
    // The visual batch of the frame.
    using VisualJob = AsynJobRunFunc<int, AsyncJob>;
    std::vector<std::shared_ptr<AsyncJob>> visual{
        std::make_shared<VisualJob>("WildAnimalsVisUpdate", [map](int v) { map->wildAnimalsVisualUpdate(v); }, 0),
        std::make_shared<VisualJob>("CitizensVisualUpdate", [map](int v) { map->citizensVisualUpdate(v); }, 0),
        std::make_shared<VisualJob>("StrangersVisualUpdate", [map](int v) { map->strangersVisualUpdate(v); }, 0),
        std::make_shared<VisualJob>("AnimalsVisUpdate", [map](int v) { map->animalsVisualUpdate(v); }, 0),
        // The fish: the sea fish's animation and the restocking.
        std::make_shared<AsynJobRunFunc2<uint32_t, uint32_t>>(
            "jobFishes", [map](uint32_t spawn, uint32_t animation) { map->jobFishes(spawn, animation); },
            static_cast<uint32_t>(stepMs), static_cast<uint32_t>(frameMs))};
    runJobsAndWait(visual);
}

void GameMap::update(uint64_t sliceMs, uint64_t frameMs, bool laterSlice) {
    // The agent grid's refresh in later slices comes with the path agents' grid.
    (void)laterSlice;
    updateBuildingsBatch(sliceMs, frameMs);
    updateLiveObjectsBatch(sliceMs, frameMs);
    guardedStep(QNL_HERE, "GameMap.update(ability update)",
                [this, sliceMs] { updateAbilities(static_cast<uint32_t>(sliceMs)); });
    applySkeletonChanges();
    removeLiveObjects();
}

void GameMap::updateBuildingsBatch(uint64_t sliceMs, uint64_t frameMs) {
    std::vector<std::shared_ptr<AsyncJob>> jobs;
    const unsigned workers = workerCount();
    buildingsIndex = 0;
    roadsIndex = 0;
    addUpdateLuaObjectsJobs(&buildingsIndex, jobs, buildings_, sliceMs, frameMs, L"buildings", workers);
    addUpdateLuaObjectsJobs(&roadsIndex, jobs, roads_, sliceMs, frameMs, L"roads", workers);
    runJobsAndWait(jobs);
}

void GameMap::updateLiveObjectsBatch(uint64_t sliceMs, uint64_t frameMs) {
    const unsigned workers = workerCount();
    std::vector<LiveListJobs> lists;
    lists.push_back(makeLiveListJobs(
        citizens_, citizensCounters,
        LiveListNames{L"citizens: upd params", "Sync:citizens", L"citizens tasks exec", L"citizens tasks plane"},
        sliceMs, frameMs, workers));
    lists.push_back(makeLiveListJobs(strangers_, strangersCounters,
                                     LiveListNames{L"strangers: upd params", "Sync:strangers",
                                                   L"strangers tasks exec", L"strangers tasks plane"},
                                     sliceMs, frameMs, workers));
    lists.push_back(makeLiveListJobs(
        animals_, animalsCounters,
        LiveListNames{L"animals: upd params", "Sync:animals", L"animals tasks exec", L"animals tasks plane"},
        sliceMs, frameMs, workers));
    std::vector<std::shared_ptr<AsyncJob>> jobs;
    appendLiveListJobs(jobs, lists);
    runJobsAndWait(jobs);
}

std::vector<std::shared_ptr<AsyncJob>> GameMap::prepareWildAnimalJobs(uint64_t sliceMs, uint64_t frameMs) {
    if (wildAnimals_.empty())
        return {};
    std::vector<LiveListJobs> lists;
    lists.push_back(makeLiveListJobs(wildAnimals_, wildAnimalsCounters,
                                     LiveListNames{L"wild animals", "wild animals: wait1", L"wild animals tasks exec",
                                                   L"wild animals tasks plane"},
                                     sliceMs, frameMs, workerCount()));
    std::vector<std::shared_ptr<AsyncJob>> jobs;
    appendLiveListJobs(jobs, lists);
    return jobs;
}

void GameMap::updateObjectsSlice(uint64_t sliceMs, uint64_t frameMs) {
    updateLiveObjectsBatch(sliceMs, frameMs);
    runJobsAndWait(prepareWildAnimalJobs(sliceMs, frameMs));
    removeLiveObjects();
}

void GameMap::updateLiveObjectsMeshes() {
    const auto visual = [](auto& list) {
        for (auto& object : list) {
            object->updateMesh();
            object->updateBrushes();
        }
    };
    visual(citizens_);
    visual(strangers_);
    visual(animals_);
    visual(wildAnimals_);
}

void GameMap::citizensVisualUpdate(int) {
    visualUpdate(citizens_, true);
}

void GameMap::strangersVisualUpdate(int) {
    visualUpdate(strangers_, true);
}

void GameMap::wildAnimalsVisualUpdate(int) {
    visualUpdate(wildAnimals_, true);
}

void GameMap::animalsVisualUpdate(int) {
    visualUpdate(animals_, false);
}

} // namespace QNL
