// The map's per-step queues filled from many threads while the step applies them: every
// unit of build work and damage lands exactly once and in one building call per step, a
// building queued for its model by many threads is rebuilt once per step, and skeleton and
// dress changes queued from many threads are all applied.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// Counts the calls of one step; the map calls it from the applying thread only.
class MapQueuesThreadsBuilding : public Building {
public:
    explicit MapQueuesThreadsBuilding(const BuildingConfig* config) : Building(config) {}
    bool build(int32_t work) override {
        ++callsThisStep;
        workSum += work;
        return Building::build(work);
    }
    void applyDamage(uint32_t amount) override {
        ++damageCallsThisStep;
        damageSum += amount;
    }
    int callsThisStep = 0;
    int damageCallsThisStep = 0;
    uint64_t damageSum = 0;
    int64_t workSum = 0;
};

class MapQueuesThreadsTest : public LiveWorldTest {
protected:
    GameMap& map() { return *GameMap::getInstance(); }
    BuildingConfig kind;
    AnimalConfig kindOfGrazer = makeKind("grazer", "Grazer", false);
};

TEST_F(MapQueuesThreadsTest, workAndDamageFromManyThreadsLandOnceAndInOneCallPerStep) {
    std::vector<std::shared_ptr<MapQueuesThreadsBuilding>> sites;
    for (int i = 0; i < 3; ++i) {
        sites.push_back(std::make_shared<MapQueuesThreadsBuilding>(&kind));
        sites.back()->setCurrentState(1);
        map().addBuilding(sites.back());
    }
    constexpr int threads = 8;
    constexpr int rounds = 2000;
    std::atomic<int> running{threads};
    std::vector<std::thread> reporters;
    for (int t = 0; t < threads; ++t)
        reporters.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                const auto& site = sites[static_cast<size_t>((i + t) % 3)];
                map().addBuildWork(site->getUID(), (i % 4 == 3) ? -1 : 2);
                map().addBuildingDamage(site->getUID(), 1);
            }
            --running;
        });
    int steps = 0;
    bool oneCallPerStep = true;
    const auto step = [&] {
        map().applyBuildWork();
        map().applyBuildingDamage();
        for (const auto& site : sites) {
            oneCallPerStep = oneCallPerStep && site->callsThisStep <= 1 && site->damageCallsThisStep <= 1;
            site->callsThisStep = 0;
            site->damageCallsThisStep = 0;
        }
        ++steps;
    };
    while (running > 0)
        step();
    for (std::thread& thread : reporters)
        thread.join();
    step();
    EXPECT_TRUE(oneCallPerStep);
    int64_t work = 0;
    uint64_t damage = 0;
    for (const auto& site : sites) {
        work += site->workSum;
        damage += site->damageSum;
    }
    // Per thread: three quarters of the reports add 2, one quarter takes 1.
    EXPECT_EQ(work, threads * (rounds / 4) * (3 * 2 - 1));
    EXPECT_EQ(damage, static_cast<uint64_t>(threads * rounds));
    EXPECT_GT(steps, 0);
}

TEST_F(MapQueuesThreadsTest, queuedVisualChangesFromManyThreadsAreAllApplied) {
    runScript("function Walker:updateDress() calls.dress = (calls.dress or 0) + 1 end");
    auto house = makeHouse(3.0f, 3.0f);
    std::vector<std::shared_ptr<Human>> citizens;
    for (int i = 0; i < 4; ++i)
        citizens.push_back(makeCitizen(nullptr, 5.0f + static_cast<float>(i), 5.0f));
    constexpr int threads = 4;
    std::vector<std::thread> queuers;
    for (int t = 0; t < threads; ++t)
        queuers.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                map().addVisualUpdateBuilding(house->getUID());
                citizens[static_cast<size_t>(t)]->updateVisualDress();
                if (i % 10 == 0)
                    citizens[static_cast<size_t>(t)]->setSkeleton("beast");
            }
        });
    for (int i = 0; i < 20; ++i) {
        map().updateVisualBuildings();
        map().realChangeSkeletons();
        map().realUpdateDresses();
    }
    for (std::thread& thread : queuers)
        thread.join();
    const uint32_t before = house->modelUpdates.load();
    map().updateVisualBuildings();
    map().realChangeSkeletons();
    map().realUpdateDresses();
    EXPECT_LE(house->modelUpdates.load(), before + 1);
    EXPECT_GE(house->modelUpdates.load(), 1u);
    // 50 refreshes per citizen, and one more for each of its 5 skeleton changes.
    EXPECT_EQ(calls("dress"), threads * (50 + 5));
    for (const auto& citizen : citizens)
        EXPECT_NE(citizen->getSkeleton(), nullptr);
}

// A script on another thread spawns while the navigation's rebuild walks the objects waiting to
// join the map: the walk takes what is queued when it starts, and the queue keeps every spawn.
TEST_F(MapQueuesThreadsTest, spawnsQueuedWhileTheNavigationRebuildWalksTheQueueAreKept) {
    std::vector<std::shared_ptr<Human>> spawned;
    for (int i = 0; i < 4; ++i)
        spawned.push_back(makeCitizen(nullptr, 5.0f + static_cast<float>(i), 5.0f));
    std::vector<std::shared_ptr<Animal>> grazing;
    for (int i = 0; i < 4; ++i)
        grazing.push_back(makeAnimal(kindOfGrazer, 5.0f + static_cast<float>(i), 8.0f));
    constexpr int rounds = 3000;
    std::atomic<bool> done{false};
    std::thread spawner([&] {
        for (int i = 0; i < rounds; ++i) {
            map().queueNewHuman(spawned[static_cast<size_t>(i) % spawned.size()]);
            map().queueNewAnimal(grazing[static_cast<size_t>(i) % grazing.size()]);
        }
        done = true;
    });
    int rebuilds = 0;
    while (!done || rebuilds == 0) {
        map().onNavigationRectChanged(D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(4.0f, 4.0f));
        ++rebuilds;
    }
    spawner.join();
    EXPECT_EQ(map().pendingLiveObjectCount(), static_cast<size_t>(2 * rounds));
}

} // namespace
