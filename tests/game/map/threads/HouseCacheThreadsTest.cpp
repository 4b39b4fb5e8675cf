// The house caches read from many threads (as scripts and citizens do) while the simulation
// step refreshes them and a store fills up: every read is a total the house really had.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/config/ConfigDifficult.h>
#include <game/config/ResourceConfig.h>
#include <game/map/HouseDataCache.h>

#include <atomic>
#include <thread>

using namespace QNL;
using namespace QNL::livetest;

namespace {

constexpr uint32_t houseCacheThreadsFood = 500;

} // namespace

class HouseCacheThreadsTest : public LiveWorldTest {
protected:
    HouseCacheThreadsTest() {
        ResourceConfig bread;
        bread.name = "bread";
        bread.food = houseCacheThreadsFood;
        bread.warm = 1;
        resources["bread"] = bread;
        GameConfig::getInstance()->resourceCfgs = &resources;
        kind.name = "Hut";
        kind.setType(9);
    }
    ~HouseCacheThreadsTest() override { GameConfig::getInstance()->resourceCfgs = nullptr; }

    ResourceCfgs resources;
    BuildingConfig kind;
};

TEST_F(HouseCacheThreadsTest, readersSeeRealTotalsWhileTheStepRefreshesTheCaches) {
    GameMap* map = GameMap::getInstance();
    std::vector<std::shared_ptr<LiveTestBuilding>> houses;
    for (int i = 0; i < 4; ++i) {
        houses.push_back(makeHouse(8.0f + 10.0f * static_cast<float>(i), 8.0f, &kind));
        houses.back()->setUID(static_cast<uint32_t>(200 + i));
    }
    std::atomic<bool> stop{false};
    std::atomic<int> faults{0};
    std::atomic<uint32_t> reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            while (!stop.load()) {
                for (size_t h = 0; h < houses.size(); ++h) {
                    HouseDataCache* cache = map->getHouseDataCache(houses[(h + static_cast<size_t>(t)) % houses.size()].get());
                    const uint32_t food = cache->getFood();
                    const uint32_t warm = cache->getWarm();
                    if (food % houseCacheThreadsFood != 0 || food > 50u * houseCacheThreadsFood || warm > 50u)
                        ++faults;
                    ++reads;
                }
            }
        });
    }
    std::thread stocker([&] {
        for (int i = 0; i < 200; ++i)
            houses[static_cast<size_t>(i) % houses.size()]->deposit({{"bread", 1}});
    });
    for (int slice = 0; slice < 20; ++slice)
        map->update(50, 0, false);
    stocker.join();
    while (reads.load() < 400)
        std::this_thread::yield();
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(faults.load(), 0);
    map->refreshHouseDataCaches();
    EXPECT_EQ(map->getHouseDataCacheCount(), houses.size());
    for (const auto& house : houses)
        EXPECT_EQ(map->getHouseDataCache(house.get())->getFood(), 50u * houseCacheThreadsFood);
}
