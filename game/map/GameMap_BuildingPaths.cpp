// The building paths: the ways records of the houses, computed at once at load and creation
// and step by step while the game runs; and the road-texture zones.
#include "game/map/GameMap.h"

#include "game/map/BuildingsWaysTaskJob.h"
#include "game/terrain/BuildingWaysGrid.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/jobs/TaskManager.h>

namespace QNL {

namespace {

// The task index shared by the jobs of one findBuildingPaths call.
std::atomic<int32_t> buildingPathsIndex{0};

} // namespace

void GameMap::findBuildingPaths() {
    guardedStep(QNL_HERE, "GameMap.findBuildingPaths", [this] {
        QLOG(0) << "start find building paths";
        resetBuildingPathsTask();
        uint32_t total = 0;
        if (buildingWaysGrid_ && buildingWaysGrid_->hasUpdatingCells()) {
            {
                std::lock_guard<std::mutex> lock(houseWaysMutex_);
                houseWays_.clear();
            }
            std::vector<BuildingsWaysTask*> tasks;
            while (buildingWaysGrid_->hasUpdatingCells()) {
                D3DXVECTOR2 min, max;
                const uint16_t cell = static_cast<uint16_t>(buildingWaysGrid_->getUpdatingCell(min, max));
                auto task = std::make_unique<BuildingsWaysTask>();
                task->init(pathfinder_.get());
                if (task->start(cell, min, max)) {
                    total += task->getSearchCount();
                    tasks.push_back(task.release());
                }
            }
            buildingPathsIndex = 0;
            if (!tasks.empty()) {
                const unsigned workers = TaskManager::getInstance()->workerCount;
                std::vector<std::shared_ptr<AsyncJob>> jobs;
                for (unsigned i = 0; i < workers; ++i)
                    jobs.push_back(std::make_shared<BuildingsWaysTaskJob>(&buildingPathsIndex, tasks));
                runJobsAndWait(jobs);
            }
            for (BuildingsWaysTask* task : tasks) {
                if (!task->isFinished())
                    QLOG_STOP << "ERROR! Buildings ways task is not finished";
                task->storeResult(buildingWaysGrid_->getCell(task->getCell()));
                task->clear();
                delete task;
            }
            std::lock_guard<std::mutex> lock(houseWaysMutex_);
            buildingWaysGrid_->collectHouseWays(houseWays_);
            barnsNavigation_.fill(houseWays_);
            clearBarnsLists();
        }
        QLOG(0) << "end find building paths: " << total;
    });
}

void GameMap::resetBuildingPathsTask() {
    guardedStep(QNL_HERE, "GameMap.resetBuildingPathsTask", [this] {
        if (PathSlicedManager* manager = buildingsWaysTask_.getManager())
            manager->clear();
    });
}

void GameMap::jobBuildingsWaysStartTask(bool& started) {
    guardedStep(QNL_HERE, "jobBuildingsWaysStartTask", [this, &started] {
        if (!buildingWaysGrid_ || !buildingWaysGrid_->hasUpdatingCells() || !buildingsWaysTask_.isFinished())
            return;
        {
            std::lock_guard<std::mutex> lock(houseWaysMutex_);
            houseWays_.clear();
        }
        barnsNavigation_.checkValid();
        while (buildingWaysGrid_->hasUpdatingCells()) {
            D3DXVECTOR2 min, max;
            const uint16_t cell = static_cast<uint16_t>(buildingWaysGrid_->getUpdatingCell(min, max));
            bool taken = false;
            guardedStep(QNL_HERE, "jobBuildingsWaysStartTask(start)", [&] {
                // A new landscape brings a new path finder: the old manager's is gone.
                const PathSlicedManager* manager = buildingsWaysTask_.getManager();
                if (!manager || manager->pathfinder != pathfinder_.get())
                    buildingsWaysTask_.init(pathfinder_.get());
                taken = buildingsWaysTask_.start(cell, min, max);
            });
            if (taken)
                break;
        }
        started = true;
    });
}

void GameMap::jobBuildingsWaysUpdateTask(bool& updated, bool started) {
    guardedStep(QNL_HERE, "jobBuildingsWaysUpdateTask", [this, &updated, started] {
        if (buildingsWaysTask_.isFinished() && !started)
            return;
        guardedStep(QNL_HERE, "jobBuildingsWaysUpdateTask(update)", [this] { buildingsWaysTask_.update(); });
        updated = true;
    });
}

void GameMap::storeBuildingsWaysResult(bool updated) {
    if (!updated || !buildingsWaysTask_.isFinished() || !buildingWaysGrid_)
        return;
    buildingsWaysTask_.storeResult(buildingWaysGrid_->getCell(buildingsWaysTask_.getCell()));
    if (PathSlicedManager* manager = buildingsWaysTask_.getManager())
        manager->clear();
    if (buildingWaysGrid_->hasUpdatingCells())
        return;
    std::lock_guard<std::mutex> lock(houseWaysMutex_);
    buildingWaysGrid_->collectHouseWays(houseWays_);
    barnsNavigation_.fill(houseWays_);
    clearBarnsLists();
}

void GameMap::addUpdatingZone(int32_t x, int32_t y) {
    std::lock_guard<std::mutex> lock(updatingZonesMutex_);
    updatingZones_.push_back(UpdatingZone{x - 1, y - 1, x + 1, y + 1});
}

std::vector<GameMap::UpdatingZone> GameMap::takeUpdatingZones() {
    std::lock_guard<std::mutex> lock(updatingZonesMutex_);
    std::vector<UpdatingZone> zones;
    zones.swap(updatingZones_);
    return zones;
}

const HouseWaysInfo* GameMap::getHouseWays(uint32_t houseUid) const {
    std::lock_guard<std::mutex> lock(houseWaysMutex_);
    const auto it = houseWays_.find(houseUid);
    return it == houseWays_.end() ? nullptr : it->second;
}

size_t GameMap::getHouseWaysCount() const {
    std::lock_guard<std::mutex> lock(houseWaysMutex_);
    return houseWays_.size();
}

} // namespace QNL
