// The simulation step: gameUpdate, the map's update of one slice and its job batches.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/input/CameraBase.h"
#include "game/input/CameraManager.h"
#include "game/map/BatchWork.h"
#include "game/map/UpdateAgentsJob.h"
#include "game/map/UpdateLuaObjectsJob.h"
#include "game/script/GameLuaMachine.h"
#include "game/world/Animal.h"
#include "game/world/ResourceOut.h"

#include <Navigation/PathAgentManager.h>

#include <engine/core/Guarded.h>
#include <engine/core/RandomScope.h>
#include <engine/jobs/TaskManager.h>
#include <engine/scene/SkeletalCharacter.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace QNL {

namespace {

constexpr uint64_t maxSliceMs = 500;

// Shared indices of the batches: reset by each poster before it makes its batch.
std::atomic<int32_t> buildingsIndex{0};
std::atomic<int32_t> roadsIndex{0};
std::atomic<int32_t> storagesIndex{0};
LiveListCounters citizensCounters;
LiveListCounters strangersCounters;
LiveListCounters animalsCounters;
std::atomic<int32_t> agentsMoveIndex{0};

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
                character->alwaysPose = object->haveBrushes();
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

std::vector<std::shared_ptr<AsyncJob>> batchPostingOrder(const std::vector<std::shared_ptr<AsyncJob>>& jobs) {
    std::vector<const AsyncJob*> waitedFor;
    std::vector<char> ready(jobs.size());
    bool anyWaiting = false;
    for (size_t i = 0; i < jobs.size(); ++i) {
        ready[i] = jobs[i]->isReady();
        if (ready[i])
            continue;
        anyWaiting = true;
        if (const auto* list = dynamic_cast<const AsyncJobWaitDepedencies*>(jobs[i].get()))
            for (const std::shared_ptr<AsyncJob>& dependency : list->dependencies())
                waitedFor.push_back(dependency.get());
    }
    if (!anyWaiting)
        return jobs;
    std::sort(waitedFor.begin(), waitedFor.end());
    const auto isWaitedFor = [&waitedFor](const AsyncJob* job) {
        return std::binary_search(waitedFor.begin(), waitedFor.end(), job);
    };
    std::vector<std::shared_ptr<AsyncJob>> order;
    order.reserve(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i)
        if (!ready[i] && isWaitedFor(jobs[i].get()))
            order.push_back(jobs[i]);
    for (size_t i = 0; i < jobs.size(); ++i)
        if (ready[i])
            order.push_back(jobs[i]);
    for (size_t i = 0; i < jobs.size(); ++i)
        if (!ready[i] && !isWaitedFor(jobs[i].get()))
            order.push_back(jobs[i]);
    return order;
}

std::vector<std::shared_ptr<AsyncJob>> liveListJobsAhead(const std::vector<LiveListJobs>& lists) {
    std::vector<std::shared_ptr<AsyncJob>> jobs;
    appendLiveListJobs(jobs, lists);
    // The plannings to come wait for the executions: every waiting job here is waited for,
    // so the whole batch's order puts them all before the ready ones.
    std::stable_partition(jobs.begin(), jobs.end(),
                          [](const std::shared_ptr<AsyncJob>& job) { return !job->isReady(); });
    return jobs;
}

size_t postLiveListJobsAhead(const std::vector<LiveListJobs>& lists) {
    if (GameLuaMachine::getInstance()->debugMode)
        return 0;
    const std::vector<std::shared_ptr<AsyncJob>> jobs = liveListJobsAhead(lists);
    if (!jobs.empty())
        TaskManager::getInstance()->addTasks(jobs);
    return jobs.size();
}

void runJobsAndWait(const std::vector<std::shared_ptr<AsyncJob>>& jobs,
                    const std::function<void()>& whileWaiting, size_t postedAhead, bool onPoster) {
    if (GameLuaMachine::getInstance()->debugMode) {
        // List order already satisfies every dependency.
        for (const std::shared_ptr<AsyncJob>& job : jobs)
            job->execute();
        if (whileWaiting)
            whileWaiting();
        return;
    }
    if (onPoster && postedAhead == 0) {
        TaskManager::runTasksHere(jobs);
        if (whileWaiting)
            whileWaiting();
        return;
    }
    if (jobs.empty()) {
        if (whileWaiting)
            whileWaiting();
        return;
    }
    TaskManager* tasks = TaskManager::getInstance();
    if (postedAhead == 0) {
        tasks->addTasks(batchPostingOrder(jobs));
    } else if (postedAhead < jobs.size()) {
        const std::vector<std::shared_ptr<AsyncJob>> rest(jobs.begin() + static_cast<ptrdiff_t>(postedAhead),
                                                          jobs.end());
        tasks->addTasks(batchPostingOrder(rest));
    }
    if (whileWaiting)
        whileWaiting();
    // The poster runs the jobs no worker has taken yet rather than only waiting.
    tasks->runTasksAndWait(jobs);
}

void gameUpdate(uint64_t stepMs, uint64_t frameMs) {
    GameMap* map = GameMap::getInstance();
    // Each step's jobs take seeds of their own from the stream's next state.
    RandomStream& random = map->simulationRandom();
    const RandomScope randomScope(random);
    random.next64();
    map->traceStep("refreshProfessionalCounts");
    guardedStep(QNL_HERE, "gameUpdate(refreshProfessionalCounts)", [map] { map->refreshProfessionalCounts(); });
    map->traceStep("scripts update");
    {
        // Other threads call scripts too: the whole update holds the script lock.
        GameLuaMachine* machine = GameLuaMachine::getInstance();
        LuaMutexGuard lock(machine->getMainState());
        machine->update(toSeconds(stepMs), toSeconds(frameMs));
    }
    forEachSimulationSlice(stepMs, frameMs, [map](uint64_t slice, uint64_t extra, bool later) {
        guardedStep(QNL_HERE, "gameUpdate(gameMap update)", [&] { map->update(slice, extra, later); });
    });
    map->traceStep("updateFallingObjects");
    guardedStep(QNL_HERE, "gameUpdate(updateFallingObjects)", [map, stepMs] { map->updateFallingObjects(stepMs); });
    map->traceStep("checkHumansReachability");
    map->checkHumansReachability();
    map->traceStep("bld_prerender");
    // The jobs walk the building list, and the buildings' animation scripts may place more.
    map->holdPlacements();
    std::vector<std::shared_ptr<AsyncJob>> preRender;
    map->prepareBuildingPreRenderJobs(preRender, stepMs, frameMs);
    BatchWork preRenderWork(workerCount());
    preRenderWork.jobs(map->getBuildings().size(), BatchWork::preRenderGrain);
    runJobsAndWait(preRender, std::function<void()>(), 0, preRenderWork.runsOnPoster());
    map->releasePlacements();
    // The visual batch of the frame, beside the map's emitters on this thread.
    map->traceStep("visual batch");
    using VisualJob = AsynJobRunFunc<int, AsyncJob>;
    using FishesJob = AsynJobRunFunc2<uint32_t, uint32_t, AsyncJob>;
    std::vector<std::shared_ptr<AsyncJob>> visual{
        std::make_shared<VisualJob>("WildAnimalsVisUpdate", [map](int v) { map->wildAnimalsVisualUpdate(v); }, 0),
        std::make_shared<VisualJob>("CitizensVisualUpdate", [map](int v) { map->citizensVisualUpdate(v); }, 0),
        std::make_shared<VisualJob>("StrangersVisualUpdate", [map](int v) { map->strangersVisualUpdate(v); }, 0),
        std::make_shared<VisualJob>("AnimalsVisUpdate", [map](int v) { map->animalsVisualUpdate(v); }, 0),
        std::make_shared<FishesJob>(
            "jobFishes", [map](uint32_t step, uint32_t frame) { map->jobFishes(step, frame); },
            static_cast<uint32_t>(stepMs), static_cast<uint32_t>(frameMs))};
    // Each list is one job and the fish about a grain more: with fewer living objects than a
    // grain in all, this thread walks them before the emitters.
    const size_t living = map->getCitizens().size() + map->getStrangers().size() +
                          map->getWildAnimals().size() + map->getDomesticAnimals().size();
    BatchWork visualWork(workerCount());
    visualWork.jobs(living, BatchWork::visualGrain);
    visualWork.wholeJob();
    runJobsAndWait(
        visual,
        [map, frameMs] {
            map->traceStep("updateEmitter");
            map->updateEmitter(frameMs);
        },
        0, visualWork.runsOnPoster());
}

void GameMap::update(uint64_t sliceMs, uint64_t frameMs, bool laterSlice) {
    using SliceJob = AsynJobRunFunc<uint64_t, AsyncJob>;
    using SliceJob2 = AsynJobRunFunc2<uint64_t, uint64_t, AsyncJob>;
    const unsigned workers = workerCount();
    TaskManager* tasks = TaskManager::getInstance();
    // The jobs of each slice are seeded apart from the last slice's of the same names.
    if (RandomStream* random = RandomStream::current())
        random->next64();

    traceStep("refreshHouseDataCaches");
    refreshHouseDataCaches();
    traceStep("updateExpeditions");
    updateExpeditions(static_cast<uint32_t>(sliceMs));
    traceStep("updateVisualBuildings");
    updateVisualBuildings();
    traceStep("updateTransportWays");
    updateTransportWays(frameMs);
    traceStep("Tornado");
    guardedStep(QNL_HERE, "GameMap.update(Tornado)", [this, sliceMs] { tornado.update(sliceMs); });
    traceStep("VikingRaid");
    guardedStep(QNL_HERE, "GameMap.update(VikingRaid)", [this, sliceMs] { vikingRaid.update(sliceMs); });
    traceStep("Earthquake");
    guardedStep(QNL_HERE, "GameMap.update(Earthquake)",
                [this, sliceMs, frameMs] { earthquake.update(sliceMs, frameMs); });

    // The building paths: searched from the agents' grid update on until their results are
    // taken near the end.
    traceStep("buildingsWays");
    bool waysStarted = false;
    bool waysUpdated = false;
    auto waysStart = std::make_shared<AsynJobRunFunc<bool*, AsyncJob>>(
        "buildingsWaysStart", [this](bool* started) { jobBuildingsWaysStartTask(*started); }, &waysStarted);
    auto waysUpdate = std::make_shared<AsynJobRunFunc2<bool*, bool*, AsyncJobWaitDepedencies>>(
        "buildingsWaysUpdate", [this](bool* updated, bool* started) { jobBuildingsWaysUpdateTask(*updated, *started); },
        &waysUpdated, &waysStarted);
    waysUpdate->addDependency(waysStart);

    std::vector<std::shared_ptr<AsyncJob>> mapJobs;
    mapJobs.push_back(std::make_shared<SliceJob>("jobNotifier", [this](uint64_t ms) { updateNotifier(static_cast<uint32_t>(ms)); }, sliceMs));
    mapJobs.push_back(std::make_shared<SliceJob2>(
        "jobCataclysm", [this](uint64_t ms, uint64_t) { lightning_.updateCataclysm(ms); }, sliceMs, frameMs));
    if (hazardMapUpdateFlag_)
        mapJobs.push_back(
            std::make_shared<SliceJob>("jobHazardMap", [this](uint64_t) { updateHazardMap(); }, sliceMs));
    if (housesHappinessFlag)
        mapJobs.push_back(std::make_shared<SliceJob>(
            "jobHousesHappiness", [this](uint64_t ms) { updateHousesHappiness(ms); }, sliceMs));
    mapJobs.push_back(std::make_shared<SliceJob>(
        "jobBuildingPassability", [this](uint64_t) { updateBuildingPassability(); }, frameMs));

    traceStep("updateGrid");
    guardedStep(QNL_HERE, "GameMap.update(updateGrid)", [this, laterSlice] {
        if (laterSlice && agentManager_)
            agentManager_->updateGrid();
    });
    // The start only looks for a cell to search, on this thread; the searches run on a
    // worker from here until their results are taken, and with none to run this thread
    // passes the update at once.
    TaskManager::runTasksHere({waysStart});
    if (buildingsWaysUpdateHasWork(waysStarted))
        tasks->addTask(std::shared_ptr<AsyncJob>(waysUpdate));
    else
        TaskManager::runTasksHere({waysUpdate});

    // From here to the end of the live objects' batch the workers walk the building and road
    // lists: what is placed meanwhile joins them after that batch.
    holdPlacements();
    // Nothing creates or removes agents until these jobs are done: the live objects come
    // and go in the batches and steps after them.
    traceStep("agents move");
    // Too few agents for a hand-over: this thread moves them after the pruning.
    std::vector<std::shared_ptr<AsyncJob>> agentJobs;
    bool agentsHere = false;
    if (agentManager_ && !agentManager_->getAgents().empty() && sliceMs != 0) {
        agentsMoveIndex = 0;
        BatchWork work(workers);
        const unsigned jobs = work.jobs(agentManager_->getAgents().size(), BatchWork::agentsGrain);
        for (unsigned i = 0; i < jobs; ++i)
            agentJobs.push_back(std::make_shared<UpdateAgentsJob>(&agentsMoveIndex, *agentManager_, sliceMs));
        agentsHere = work.runsOnPoster();
        if (!agentsHere)
            tasks->addTasks(agentJobs);
    }
    // A settlement of a few citizens gives the map jobs and the map tasks too little work for
    // a hand-over: this thread runs them where it would wait for them.
    const bool smallSettlement = isSmallSettlement();
    traceStep("map jobs");
    if (!smallSettlement)
        tasks->addTasks(mapJobs);
    traceStep("updateConstructBuildings");
    guardedStep(QNL_HERE, "GameMap.update(updateConstructBuildings)", [this] { pruneConstructionQueue(); });
    if (agentsHere)
        TaskManager::runTasksHere(agentJobs);
    // This thread runs the jobs no worker has taken yet rather than only waiting.
    if (smallSettlement)
        TaskManager::runTasksHere(mapJobs);
    else
        tasks->runTasksAndWait(mapJobs);
    if (!agentsHere)
        tasks->runTasksAndWait(agentJobs);
    // The agents' new motion shows only now, the same whichever agents stepped first.
    if (!agentJobs.empty())
        agentManager_->publishMotions();

    traceStep("map tasks");
    // Transport, mining and repair collect nothing in a slice of 0 ms. The searches of a task's
    // requests start as soon as it has made them; its perform waits for them.
    const auto taskJob = [sliceMs](const char* name, GameMapTask& task, bool needsTime = false) {
        return std::make_shared<SliceJob>(
            name,
            [&task, needsTime](uint64_t ms) {
                if (!needsTime || ms > 0) {
                    task.start();
                    task.startFind();
                }
            },
            sliceMs);
    };
    std::vector<std::shared_ptr<AsyncJob>> taskJobs{
        taskJob("jobExtinguishing", extinguishingTask),
        taskJob("jobFindBuilder", findBuilderTask),
        taskJob("jobLaborerBuild", laborerBuildTask),
        taskJob("jobFindProfession", findProfessionBldTask),
        taskJob("jobTransportResource", transportResourceTask, true),
        taskJob("jobMineResource", mineResourceTask, true),
        taskJob("jobRepair", repairTask, true),
        std::make_shared<SliceJob>("jobRelocation", [this](uint64_t) { relocateHumans(); }, sliceMs)};
    if (smallSettlement) {
        TaskManager::runTasksHere({taskJobs.front()});
        traceStep("extinguishing perform");
        extinguishingTask.perform();
        TaskManager::runTasksHere(std::vector<std::shared_ptr<AsyncJob>>(taskJobs.begin() + 1, taskJobs.end()));
    } else {
        tasks->addTasks(taskJobs);
        tasks->runTasksAndWait({taskJobs.front()});
        traceStep("extinguishing perform");
        extinguishingTask.perform();
        tasks->runTasksAndWait(taskJobs);
    }

    traceStep("buildings batch");
    updateBuildingsBatch(sliceMs, frameMs);
    traceStep("task performs");
    for (GameMapTask* task : std::initializer_list<GameMapTask*>{
             &findBuilderTask, &laborerBuildTask, &findProfessionBldTask, &repairTask, &transportResourceTask,
             &mineResourceTask})
        task->perform();
    traceStep("live objects batch");
    updateLiveObjectsBatch(sliceMs, frameMs);
    releasePlacements();
    traceStep("applyBuildWork");
    applyBuildWork();
    traceStep("applyBuildingDamage");
    applyBuildingDamage();
    traceStep("onCameraAnimationUpdate");
    guardedStep(QNL_HERE, "GameMap.update(onCameraAnimationUpdate)", [this] {
        CameraManager* cameras = CameraManager::getInstance();
        if (!cameras->animationMoved.exchange(false))
            return;
        const CameraBase* camera = cameras->getCamera();
        cameraAnimationTransform(camera ? camera->getPos() : D3DXVECTOR3(0.0f, 0.0f, 0.0f), cameras->animationTime);
    });
    traceStep("ability update");
    guardedStep(QNL_HERE, "GameMap.update(ability update)",
                [this, sliceMs] { updateAbilities(static_cast<uint32_t>(sliceMs)); });
    traceStep("realChangeSkeletons");
    realChangeSkeletons();
    traceStep("realUpdateDresses");
    realUpdateDresses();
    traceStep("realRelocateChild");
    realRelocateChild();
    traceStep("jobBuildingsWaysTask");
    guardedStep(QNL_HERE, "GameMap.update(jobBuildingsWaysTask)", [this, &waysUpdate, &waysUpdated] {
        waysUpdate->wait();
        storeBuildingsWaysResult(waysUpdated);
    });
    traceStep("realRemoveBuildings");
    realRemoveBuildings();
    traceStep("updateAllRoadsTexture");
    updateAllRoadsTexture();
    traceStep("resourcesGrowingSmallNew");
    guardedStep(QNL_HERE, "GameMap.update(resourcesGrowingSmallNew)", [this] { addNewGrowingResources(); });
    traceStep("removeLiveObjects");
    removeLiveObjects();
    traceStep("resourcesOutRemove");
    guardedStep(QNL_HERE, "GameMap.update(resourcesOutRemove)", [this] { removeQueuedResourceOuts(); });
    traceStep("resourcesOutNew");
    guardedStep(QNL_HERE, "GameMap.update(resourcesOutNew)", [this] { addQueuedResourceOuts(); });
    traceStep("emitterBuildSmoke");
    guardedStep(QNL_HERE, "GameMap.update(emitterBuildSmoke)",
                [this, frameMs] { updateBuildSmokeEmitter(toSeconds(frameMs)); });
}

bool GameMap::isSmallSettlement() const {
    return citizens_.size() < BatchWork::settlementGrain;
}

bool GameMap::wildAnimalsRunOnPoster() const {
    BatchWork work(workerCount());
    work.jobs(wildAnimals_.size(), BatchWork::liveUpdateGrain);
    return work.runsOnPoster();
}

void GameMap::updateBuildingsBatch(uint64_t sliceMs, uint64_t frameMs) {
    // A script run by an update may create a building or a road, which joins its list after
    // the step's batches (holdPlacements): the batch walks copies of the two lists. Nothing
    // leaves them before the removal step, so the plain pointers stay good; what joins now is
    // updated from the next slice.
    const auto copyOf = [](const ObjectList<Building>& list) {
        std::vector<Building*> copy;
        copy.reserve(list.size());
        for (const std::shared_ptr<Building>& building : list)
            copy.push_back(building.get());
        return copy;
    };
    std::vector<Building*> buildings = copyOf(buildings_);
    std::vector<Building*> roads = copyOf(roads_);
    std::vector<std::shared_ptr<AsyncJob>> jobs;
    BatchWork work(workerCount());
    const unsigned buildingJobs = work.jobs(buildings.size(), BatchWork::buildingsGrain);
    const unsigned storageJobs = work.jobs(resourceOuts_.size(), BatchWork::storagesGrain);
    const unsigned roadJobs = work.jobs(roads.size(), BatchWork::roadsGrain);
    buildingsIndex = 0;
    roadsIndex = 0;
    storagesIndex = 0;
    addUpdateLuaObjectsJobs(&buildingsIndex, jobs, buildings, sliceMs, frameMs, L"buildings", buildingJobs);
    addUpdateLuaObjectsJobs(&storagesIndex, jobs, resourceOuts_, sliceMs, frameMs, L"storages", storageJobs);
    addUpdateLuaObjectsJobs(&roadsIndex, jobs, roads, sliceMs, frameMs, L"roads", roadJobs);
    runJobsAndWait(jobs, std::function<void()>(), 0, work.runsOnPoster());
}

void GameMap::updateLiveObjectsBatch(uint64_t sliceMs, uint64_t frameMs) {
    // Each list's updates and plannings split by their work; its execution is one job.
    BatchWork work(workerCount());
    struct ListSplit {
        unsigned update;
        unsigned plan;
    };
    const auto split = [&work, sliceMs](size_t count) {
        ListSplit out{work.jobs(count, BatchWork::liveUpdateGrain), 0};
        if (sliceMs != 0) {
            work.jobs(count, BatchWork::liveExecGrain);
            out.plan = work.jobs(count, BatchWork::livePlanGrain);
        }
        return out;
    };
    const ListSplit citizensSplit = split(citizens_.size());
    const ListSplit strangersSplit = split(strangers_.size());
    const ListSplit animalsSplit = split(animals_.size());
    const bool onPoster = work.runsOnPoster();
    // The sleeping workers wake while the jobs are made, as many as the updates take.
    if (!onPoster && !GameLuaMachine::getInstance()->debugMode)
        TaskManager::getInstance()->rouseWorkers(citizensSplit.update + strangersSplit.update + animalsSplit.update);
    const LiveListNames citizens{L"citizens: upd params", "Sync:citizens", L"citizens tasks exec",
                                 L"citizens tasks plane"};
    const LiveListNames strangers{L"strangers: upd params", "Sync:strangers", L"strangers tasks exec",
                                  L"strangers tasks plane"};
    const LiveListNames animals{L"animals: upd params", "Sync:animals", L"animals tasks exec",
                                L"animals tasks plane"};
    std::vector<LiveListJobs> lists;
    lists.push_back(
        makeLiveListUpdateJobs(citizens_, citizensCounters, citizens, sliceMs, frameMs, citizensSplit.update));
    lists.push_back(
        makeLiveListUpdateJobs(strangers_, strangersCounters, strangers, sliceMs, frameMs, strangersSplit.update));
    lists.push_back(
        makeLiveListUpdateJobs(animals_, animalsCounters, animals, sliceMs, frameMs, animalsSplit.update));
    // The first jobs run while the plannings are made.
    const size_t posted = onPoster ? 0 : postLiveListJobsAhead(lists);
    addLiveListPlanJobs(lists[0], citizens_, citizensCounters, citizens, citizensSplit.plan);
    addLiveListPlanJobs(lists[1], strangers_, strangersCounters, strangers, strangersSplit.plan);
    addLiveListPlanJobs(lists[2], animals_, animalsCounters, animals, animalsSplit.plan);
    std::vector<std::shared_ptr<AsyncJob>> jobs;
    appendLiveListJobs(jobs, lists);
    runJobsAndWait(jobs, std::function<void()>(), posted, onPoster);
}

void GameMap::updateObjectsSlice(uint64_t sliceMs, uint64_t frameMs) {
    updateLiveObjectsBatch(sliceMs, frameMs);
    std::vector<std::shared_ptr<AsyncJob>> wild;
    prepareWildAnimalJobs(wild, sliceMs, frameMs);
    runJobsAndWait(wild, std::function<void()>(), 0, wildAnimalsRunOnPoster());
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
