// The map's "buildings" batch on eight workers while other threads keep adding and removing
// the buildings' workers and visitors: every building is updated once per slice, the sets
// stay consistent, and nothing is left behind when the churn has taken back what it added.
// A building completed at once drops its ground under the ground's lock. The buildings'
// scripts assign the fields of the work pivots they hold (name, pos, size, correction) in the
// batch while other threads read the same pivots, as the citizens' tasks do: each field read
// is whole.
#include "tests/support/BuildingTickTestSupport.h"

#include <game/buildings/BuildingGround.h>

#include <engine/jobs/AsyncJob.h>
#include <engine/jobs/TaskManager.h>
#include <game/map/UpdateLuaObjectsJob.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace QNL;
using namespace QNL::ticktest;

namespace {

TaskManager& tickThreadsWorkers() {
    static TaskManager* manager = new TaskManager(8);
    return *manager;
}

// The "buildings" batch over the buildings on the workers, slices times with ms of game and
// frame time each; the jobs of each slice.
std::vector<size_t> runBuildingsBatches(TaskManager& workers, std::vector<std::shared_ptr<Building>>& buildings,
                                        int slices, uint64_t ms) {
    std::vector<size_t> made;
    std::atomic<int32_t> index{0};
    for (int s = 0; s < slices; ++s) {
        index = 0;
        std::vector<std::shared_ptr<AsyncJob>> jobs;
        addUpdateLuaObjectsJobs(&index, jobs, buildings, ms, ms, L"buildings", workers.workerCount);
        made.push_back(jobs.size());
        workers.addTasks(jobs);
        waitJobsReverse(jobs);
    }
    return made;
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

    constexpr int slices = 40;
    for (const size_t jobs : runBuildingsBatches(workers, buildings, slices, 250))
        ASSERT_EQ(jobs, 8u);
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

TEST_F(BuildingTickThreadsTest, scriptsAssignTheirBuildingsPivotsWhileOtherThreadsReadThem) {
    TaskManager& workers = tickThreadsWorkers();
    // Each update of a building writes its count of updates (mod 10) into every field of
    // each of its work pivots.
    runScript(R"(
        steps = {}
        Mover = regMeta('Mover', Building)
        Mover.getFuncBitMask = function(self) return 64 end
        Mover.update = function(self)
            local uid = self:getUID()
            steps[uid] = (steps[uid] or 0) + 1
            local k = steps[uid] % 10
            for _, p in ipairs(self:Building__getPivots('Work_')) do
                p.name = 'Work_' .. string.rep('x', 20 + k)
                p.pos = D3DXVECTOR3(k, 0, k)
                p.size = D3DXVECTOR3(k, k, k)
                p.correction = k % 2 == 0
            end
        end
    )");
    shop.luaClass = "Mover";
    std::vector<std::shared_ptr<Building>> buildings;
    for (int i = 0; i < 16; ++i) {
        buildings.push_back(makeBuilding(&shop, 4.0f + 3.0f * static_cast<float>(i % 8), 10.0f + 10.0f * (i / 8),
                                         BUILDING_BUILT));
        for (int p = 0; p < 3; ++p)
            buildings.back()->addPivot("Work_" + std::to_string(p), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                                       D3DXVECTOR3(0.0f, 0.0f, 1.0f), false);
    }

    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<uint32_t> reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            std::vector<Pivot> pivots;
            while (!stop.load()) {
                for (const std::shared_ptr<Building>& building : buildings) {
                    pivots.clear();
                    building->collectPivots("Work_", pivots);
                    for (const Pivot& pivot : pivots) {
                        // Each field whole: as first made, or as one assignment wrote it.
                        const size_t n = pivot.name.size();
                        const bool name = n == 6 || (n >= 25 && n < 35 && pivot.name.find_first_not_of('x', 5) == std::string::npos);
                        const D3DXVECTOR3 p = pivot.position, z = pivot.size;
                        if (!name || p.x != p.z || p.x < 0.0f || p.x > 9.0f || z.x != z.y || z.y != z.z)
                            ++torn;
                        ++reads;
                    }
                }
            }
        });

    constexpr int slices = 30;
    runBuildingsBatches(workers, buildings, slices, 1000);
    while (reads.load() < 1000)
        std::this_thread::yield();
    stop = true;
    for (std::thread& reader : readers)
        reader.join();

    EXPECT_EQ(torn.load(), 0);
    for (const std::shared_ptr<Building>& building : buildings) {
        std::vector<Pivot> pivots;
        building->collectPivots("Work_", pivots);
        ASSERT_EQ(pivots.size(), 3u);
        for (const Pivot& pivot : pivots) {
            EXPECT_EQ(pivot.name, "Work_" + std::string(20 + slices % 10, 'x'));
            EXPECT_EQ(pivot.position.x, static_cast<float>(slices % 10));
        }
    }
}

} // namespace
