// The building paths: the houses' way records, measured at once at load and creation and a
// cell at a time while the game runs, and the barns lists rebuilt from them; and the
// road-texture zones.
#include "game/map/GameMap.h"

#include "game/map/BuildingsWaysTaskJob.h"
#include "game/terrain/BuildingWaysGrid.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/TakeWhole.h>
#include <engine/jobs/TaskManager.h>

namespace QNL {

namespace {

// The task index shared by the jobs of one findBuildingPaths call.
std::atomic<int32_t> buildingPathsIndex{0};

// houseWays from the records of every cell (a later cell's record of a house wins), then
// the barns lists from houseWays.
void buildingPathsRebuildLists(const BuildingWaysGrid& grid,
                               std::map<uint32_t, const HouseWaysInfo*>& houseWays,
                               BarnsNavigation& navigation) {
    grid.collectHouseWays(houseWays);
    navigation.fill(houseWays);
}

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
            std::vector<std::unique_ptr<BuildingsWaysTask>> working;
            while (buildingWaysGrid_->hasUpdatingCells()) {
                D3DXVECTOR2 min, max;
                const uint16_t cell = buildingWaysGrid_->getUpdatingCell(min, max);
                std::unique_ptr<BuildingsWaysTask> task(new BuildingsWaysTask);
                task->init(pathfinder_.get());
                if (task->start(cell, min, max)) {
                    total += task->getSearchCount();
                    working.push_back(std::move(task));
                } else {
                    // No house stands there any more: none keeps its old lengths.
                    buildingWaysGrid_->getCell(cell).clearHouseWays();
                    task->clear();
                }
            }
            if (!working.empty()) {
                std::vector<BuildingsWaysTask*> tasks;
                for (const std::unique_ptr<BuildingsWaysTask>& task : working)
                    tasks.push_back(task.get());
                buildingPathsIndex = 0;
                const unsigned workers = TaskManager::getInstance()->workerCount;
                std::vector<std::shared_ptr<AsyncJob>> jobs;
                for (unsigned i = 0; i < workers; ++i)
                    jobs.push_back(std::make_shared<BuildingsWaysTaskJob>(&buildingPathsIndex, tasks));
                runJobsAndWait(jobs);
            }
            for (std::unique_ptr<BuildingsWaysTask>& task : working) {
                if (!task->isFinished())
                    QLOG_STOP << "ERROR! Buildings ways task is not finished";
                task->perform(buildingWaysGrid_->getCell(task->getCellIndex()));
                task->clear();
                task.reset();
            }
            std::lock_guard<std::mutex> lock(houseWaysMutex_);
            buildingPathsRebuildLists(*buildingWaysGrid_, houseWays_, barnsNavigation_);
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
        // A task never initialised, or made over a path finder that has since been replaced,
        // starts again over the map's own.
        const PathSlicedManager* manager = buildingsWaysTask_.getManager();
        if (!manager || manager->pathfinder != pathfinder_.get())
            buildingsWaysTask_.init(pathfinder_.get());
        while (buildingWaysGrid_->hasUpdatingCells()) {
            D3DXVECTOR2 min, max;
            const uint16_t cell = buildingWaysGrid_->getUpdatingCell(min, max);
            bool taken = false;
            guardedStep(QNL_HERE, "jobBuildingsWaysStartTask(start)",
                        [&] { taken = buildingsWaysTask_.start(cell, min, max); });
            if (taken)
                break;
            // No house stands there any more: none keeps its old lengths.
            buildingWaysGrid_->getCell(cell).clearHouseWays();
        }
        started = true;
    });
}

void GameMap::jobBuildingsWaysUpdateTask(bool& updated, bool started) {
    guardedStep(QNL_HERE, "jobBuildingsWaysUpdateTask", [this, &updated, started] {
        if (!buildingsWaysUpdateHasWork(started))
            return;
        guardedStep(QNL_HERE, "jobBuildingsWaysUpdateTask(update)", [this] { buildingsWaysTask_.update(); });
        updated = true;
    });
}

bool GameMap::buildingsWaysUpdateHasWork(bool started) const {
    return started || !buildingsWaysTask_.isFinished();
}

void GameMap::storeBuildingsWaysResult(bool updated) {
    if (!updated || !buildingsWaysTask_.isFinished() || !buildingWaysGrid_)
        return;
    buildingsWaysTask_.perform(buildingWaysGrid_->getCell(buildingsWaysTask_.getCellIndex()));
    if (buildingWaysGrid_->hasUpdatingCells())
        return;
    std::lock_guard<std::mutex> lock(houseWaysMutex_);
    buildingPathsRebuildLists(*buildingWaysGrid_, houseWays_, barnsNavigation_);
}

void GameMap::addUpdatingZone(int32_t x, int32_t y) {
    std::lock_guard<std::mutex> lock(updatingZonesMutex_);
    updatingZones_.push_back(UpdatingZone{x - 1, y - 1, x + 1, y + 1});
}

std::vector<GameMap::UpdatingZone> GameMap::takeUpdatingZones() {
    return takeWhole(updatingZonesMutex_, updatingZones_);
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
