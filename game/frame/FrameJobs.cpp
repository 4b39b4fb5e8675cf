#include "game/frame/FrameJobs.h"

#include "game/citizens/Human.h"
#include "game/input/CameraBase.h"
#include "game/render/SeaFishRender.h"
#include "game/ui/WindowManager.h"
#include "game/ui/WindowMiniMap.h"
#include "game/world/Animal.h"
#include "game/world/GameTime.h"
#include "game/frame/UpdatePathAgentsJob.h"
#include "game/map/BatchWork.h"
#include "game/map/GameMap.h"

#include <Navigation/MapQuadTree.h>
#include <Navigation/PathAgentManager.h>
#include <Navigation/PathfindingA.h>
#include <engine/core/Guarded.h>
#include <engine/jobs/JobTemplates.h>
#include <engine/jobs/TaskManager.h>
#include <engine/scene/AnimationManager.h>
#include <engine/scene/Camera.h>

#include <atomic>
#include <mutex>

namespace QNL {

namespace {

constexpr uint32_t trampGrassPeriodMs = 100;
// The minimap's view depth in first person.
constexpr float firstPersonMinimapLength = 40.0f;

std::atomic<int32_t> g_pathAgentsIndex{0};
// The last "MinimapUpdate": it asks for the window manager on its worker.
std::shared_ptr<AsyncJob> minimapUpdateJob;

} // namespace

uint32_t trampGrassMs = 0;

std::shared_ptr<AsyncJob> g_jobPathfinderUpdate;
std::mutex pathFinderUpdateMutex;
std::vector<std::shared_ptr<AsyncJob>> skeletonJobs;
std::vector<std::shared_ptr<AsyncJob>> grassTramplingJobs;

void waitPathFinderUpdate() {
    std::shared_ptr<AsyncJob> job;
    {
        const std::lock_guard<std::mutex> lock(pathFinderUpdateMutex);
        job = g_jobPathfinderUpdate;
    }
    if (!job)
        return;
    // Every caller waits for the job itself; the last one out empties the slot, unless a
    // newer job has taken it meanwhile.
    job->wait();
    const std::lock_guard<std::mutex> lock(pathFinderUpdateMutex);
    if (g_jobPathfinderUpdate == job)
        g_jobPathfinderUpdate.reset();
}

void jobPathfinderUpdate(int) {
    guardedStep(QNL_HERE, "g_jobPathfinderUpdate(getPathfindingA update)", [] {
        GameMap* map = GameMap::getInstance();
        PathfindingA* pathfinder = map->getPathfinder();
        if (pathfinder && pathfinder->update())
            map->resetBuildingPathsTask();
    });
    guardedStep(QNL_HERE, "g_jobPathfinderUpdate(getPathAgentManager update)", [] {
        GameMap* map = GameMap::getInstance();
        const PathfindingA* pathfinder = map->getPathfinder();
        const PathAgentManager* agents = map->getPathAgentManager();
        if (pathfinder && agents)
            runAgentsPathsJobs(*agents, *pathfinder->getQuadTree());
    });
}

void runAgentsPathsJobs(const PathAgentManager& agents, const MapQuadTree& tree) {
    // Nothing to search on before the first build.
    if (agents.getAgents().empty() || !tree.optimizedRoot)
        return;
    g_pathAgentsIndex = 0;
    std::vector<std::shared_ptr<AsyncJob>> jobs;
    TaskManager* tasks = TaskManager::getInstance();
    BatchWork work(tasks->workerCount);
    const unsigned split = work.jobs(agents.getAgents().size(), BatchWork::agentsGrain);
    for (unsigned i = 0; i < split; ++i)
        jobs.push_back(std::make_shared<UpdatePathAgentsJob>(&g_pathAgentsIndex, agents, tree));
    // Fewer agents than two grains: a hand-over costs more than their searches.
    if (work.runsOnPoster()) {
        TaskManager::runTasksHere(jobs);
        return;
    }
    tasks->addTasks(jobs);
    waitJobsReverse(jobs);
}

void startPathFinderUpdate() {
    std::shared_ptr<AsyncJob> job =
        std::make_shared<AsynJobRunFunc<int, AsyncJob>>("PathfinderUpdate", jobPathfinderUpdate, 0);
    {
        const std::lock_guard<std::mutex> lock(pathFinderUpdateMutex);
        g_jobPathfinderUpdate = job;
    }
    TaskManager::getInstance()->addTask(job);
}

void trampGrassJob(uint32_t gatheredMs) {
    GameMap* map = GameMap::getInstance();
    map->growGrass(gatheredMs);
    std::vector<uint8_t>& grass = map->getGrassHeightMap();
    const int n = map->getLandSize();
    if (grass.size() < static_cast<size_t>(n) * static_cast<size_t>(n))
        return;
    for (const std::shared_ptr<Human>& citizen : map->getCitizens()) {
        const D3DXVECTOR2 position = citizen->getPos();
        // Far off the land (or not a number): no cell of the four is on it.
        if (!(position.x > -2.0f && position.y > -2.0f && position.x < n + 1.0f && position.y < n + 1.0f))
            continue;
        const int x = static_cast<int>(position.x);
        const int y = static_cast<int>(position.y);
        for (int cy = y; cy <= y + 1; ++cy)
            for (int cx = x; cx <= x + 1; ++cx) {
                if (cx < 0 || cy < 0 || cx >= n || cy >= n)
                    continue;
                uint8_t& height = grass[static_cast<size_t>(cx) + static_cast<size_t>(cy) * static_cast<size_t>(n)];
                if (height > 0)
                    --height;
            }
    }
}

void startGrassTrampling(uint32_t gameStepMs) {
    trampGrassMs += gameStepMs;
    if (trampGrassMs <= trampGrassPeriodMs)
        return;
    auto job = std::make_shared<AsynJobRunFunc<uint32_t>>("trampGrass", trampGrassJob, trampGrassMs);
    grassTramplingJobs.push_back(job);
    TaskManager::getInstance()->addTask(job);
    trampGrassMs = 0;
}

void waitGrassTrampling() {
    waitJobsReverse(grassTramplingJobs);
    grassTramplingJobs.clear();
}

MinimapCamera copyMinimapCamera(const Camera& view, const CameraBase* gameCamera, bool firstPerson) {
    MinimapCamera copy;
    copy.eye = view.getPosition();
    for (int i = 0; i < 4; ++i)
        copy.farCorners[i] = view.corners[4 + i];
    copy.farDistance = view.zFar;
    copy.viewLength = firstPerson ? firstPersonMinimapLength : gameCamera ? gameCamera->getCurrCamDist() : 0.0f;
    return copy;
}

MinimapView minimapViewOf(const MinimapCamera& camera) {
    const D3DXVECTOR3* c = camera.farCorners;
    const D3DXVECTOR3 left = (c[0] + c[2]) * 0.5f;
    const D3DXVECTOR3 right = (c[1] + c[3]) * 0.5f;
    const float k = 1.0f / camera.farDistance;
    MinimapView view;
    view.eye = camera.eye;
    view.left = camera.eye + (left - camera.eye) * camera.viewLength * k;
    view.right = camera.eye + (right - camera.eye) * camera.viewLength * k;
    return view;
}

void jobMinimapUpdate(MinimapCamera camera) {
    WindowMiniMap* miniMap = WindowManager::getInstance()->getMiniMapWindow();
    if (!miniMap)
        return;
    const MinimapView view = minimapViewOf(camera);
    miniMap->setCameraView(view.eye, view.left, view.right);
}

std::shared_ptr<AsyncJob> postMinimapUpdate(const Camera& view, const CameraBase* gameCamera, bool firstPerson) {
    waitMinimapUpdate();
    minimapUpdateJob = std::make_shared<AsynJobRunFunc<MinimapCamera>>(
        "MinimapUpdate", jobMinimapUpdate, copyMinimapCamera(view, gameCamera, firstPerson));
    TaskManager::getInstance()->addTask(minimapUpdateJob);
    return minimapUpdateJob;
}

void waitMinimapUpdate() {
    if (!minimapUpdateJob)
        return;
    minimapUpdateJob->wait();
    minimapUpdateJob.reset();
}

void jobFallingTransforms(int) {
    GameMap::getInstance()->updateFallingObjectTransforms();
}

std::shared_ptr<AsyncJob> postFallingTransforms() {
    auto job = std::make_shared<AsynJobRunFunc<int>>("FallingTransforms", jobFallingTransforms, 0);
    TaskManager::getInstance()->addTask(job);
    return job;
}

void updateToolsJob(void*) {
    guardedStep(QNL_HERE, [] {
        GameMap* map = GameMap::getInstance();
        for (const auto& citizen : map->getCitizens())
            citizen->updateBrushes();
        for (const auto& stranger : map->getStrangers())
            stranger->updateBrushes();
        for (const auto& animal : map->getDomesticAnimals())
            animal->updateBrushes();
        for (const auto& animal : map->getWildAnimals())
            animal->updateBrushes();
    });
}

std::shared_ptr<AsyncJob> startSkeletonUpdates(const std::vector<Camera*>& cameras, uint32_t gameStepMs) {
    // Characters register with the manager; without one there is nothing to pose.
    if (AnimationManager::hasInstance()) {
        AnimationManager* animations = AnimationManager::getInstance();
        guardedStep(QNL_HERE, "AnimationManager::checkVisibility()",
                    [animations, &cameras] { animations->computeVisibility(cameras); });
        skeletonJobs = animations->updateSkeletons(static_cast<float>(gameStepMs) * 0.001f);
    }
    auto tools = std::make_shared<AsynJobWaitRunFunc<void*>>("updateTools", updateToolsJob, nullptr);
    tools->addDependencies(skeletonJobs);
    TaskManager::getInstance()->addTask(tools);
    return tools;
}

void joinSkeletonUpdates() {
    if (skeletonJobs.empty())
        return;
    waitJobsReverse(skeletonJobs);
    skeletonJobs.clear();
}

void jobCullFishes(const Camera* camera) {
    GameMap::getInstance()->getSeaFish().followCamera(*camera);
}

void jobPresentTime(int) {
    guardedStep(QNL_HERE, "jobPresentTime(gameUpdate)", [] {
        const GameTime* clock = GameTime::getInstance();
        gameUpdate(clock->getFrameStep(), clock->getFrameTime());
    });
}

} // namespace QNL
