// The map's "buildings" batch on eight workers while other threads keep adding and removing
// the buildings' workers and visitors: every building is updated once per slice, the sets
// stay consistent, and nothing is left behind when the churn has taken back what it added.
// A building completed at once drops its ground under the ground's lock.
#include "tests/support/BuildingTickTestSupport.h"

#include <game/buildings/BuildingGround.h>

#include <engine/jobs/AsyncJob.h>
#include <engine/jobs/TaskManager.h>
#include <game/map/UpdateLuaObjectsJob.h>

#include <atomic>
#include <thread>

using namespace QNL;
using namespace QNL::ticktest;

namespace {

TaskManager& tickThreadsWorkers() {
    static TaskManager* manager = new TaskManager(8);
    return *manager;
}

class BuildingTickThreadsTest : public BuildingTickTest {
protected:
    // Every worker runs the buildings' callbacks on its own script thread state.
    static void SetUpTestSuite() { luaThreadStates = 9; }
    static void TearDownTestSuite() { luaThreadStates = 1; }
};

TEST_F(BuildingTickThreadsTest, eightWorkersUpdateBuildingsWhileOthersChangeTheirOccupants) {
    TaskManager& workers = tickThreadsWorkers();
    ASSERT_EQ(workers.workerCount, 8u);
    shop.visitorsMax = 1000;
    shop.workersMax = 1000;
    // The script's own counter: an increment without a branch never yields the script lock
    // half way.
    runScript("updates = 0 Shop.update = function(self) updates = updates + 1 end "
              "Shop.updateWorker = function(self, worker) return true end");
    std::vector<std::shared_ptr<Building>> buildings;
    for (int i = 0; i < 24; ++i)
        buildings.push_back(makeBuilding(&shop, 4.0f + 2.0f * static_cast<float>(i % 12), 10.0f + 10.0f * (i / 12),
                                         BUILDING_BUILT));
    std::vector<std::shared_ptr<Human>> citizens;
    for (int i = 0; i < 48; ++i)
        citizens.push_back(makeCitizen(5.0f + static_cast<float>(i % 40), 40.0f));

    constexpr int churners = 3;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < churners; ++t)
        threads.emplace_back([&, t] {
            unsigned step = static_cast<unsigned>(t) * 7919u;
            while (!stop.load()) {
                for (size_t c = static_cast<size_t>(t); c < citizens.size(); c += churners) {
                    step = step * 1103515245u + 12345u;
                    Building* building = buildings[(step >> 8) % buildings.size()].get();
                    Human* citizen = citizens[c].get();
                    switch ((step >> 4) % 4) {
                    case 0:
                        citizen->setWorkHouse(building);
                        break;
                    case 1:
                        citizen->dropWorkHouse();
                        break;
                    case 2:
                        citizen->setVisitHouse(building);
                        break;
                    default:
                        citizen->dropVisitHouse();
                        break;
                    }
                }
            }
            for (size_t c = static_cast<size_t>(t); c < citizens.size(); c += churners) {
                citizens[c]->dropWorkHouse();
                citizens[c]->dropVisitHouse();
            }
        });

    std::atomic<int32_t> index{0};
    constexpr int slices = 40;
    for (int s = 0; s < slices; ++s) {
        index = 0;
        std::vector<std::shared_ptr<AsyncJob>> jobs;
        addUpdateLuaObjectsJobs(&index, jobs, buildings, 250, 250, L"buildings", workers.workerCount);
        ASSERT_EQ(jobs.size(), 8u);
        workers.addTasks(jobs);
        waitJobsReverse(jobs);
    }
    stop = true;
    for (std::thread& thread : threads)
        thread.join();

    // 40 slices of 250 ms: ten one-second periods per building.
    runScript("assert(updates == " + std::to_string(10 * buildings.size()) + ", 'updates: ' .. updates)");
    for (const auto& building : buildings) {
        EXPECT_EQ(building->getWorkerCount(), 0u);
        EXPECT_EQ(building->getVisitorCount(), 0u);
    }
    for (const auto& citizen : citizens) {
        EXPECT_EQ(citizen->getWorkHouse(), nullptr);
        EXPECT_EQ(citizen->getVisitHouse(), nullptr);
    }
}

TEST_F(BuildingTickThreadsTest, aBuildingCompletedAtOnceDropsItsGroundUnderTheGroundsLock) {
    shop.luaClass = "Quiet";
    auto building = makeBuilding(&shop, 10.0f, 10.0f, BUILDING_CONSTRUCTION);
    const int32_t cells[4] = {9, 9, 11, 11};
    building->ground = new BuildingGround(0.0f, L"ground.dds", cells);
    // The other side touches the ground once under the lock and says so without any
    // synchronisation of its own: only the ground's lock orders the two sides.
    std::atomic<bool> touched{false};
    std::thread terrain([&] {
        building->resetGroundVertices();
        touched.store(true, std::memory_order_relaxed);
    });
    while (!touched.load(std::memory_order_relaxed))
        std::this_thread::yield();
    EXPECT_TRUE(building->instantlyBuild());
    terrain.join();
    EXPECT_EQ(building->ground, nullptr);
}

} // namespace
