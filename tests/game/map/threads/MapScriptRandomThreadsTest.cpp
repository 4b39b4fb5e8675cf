// Scripts on several workers drawing from the map's own generator at once (getGameMap():rand):
// each call takes its draw whole, so together they take the draws of one serial run.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/map/GameMap.h>
#include <game/script/CheckedCalls.h>

#include <boost/random/uniform_int_distribution.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class MapScriptRandomThreadsTest : public LiveWorldTest {};

TEST_F(MapScriptRandomThreadsTest, workersDrawingAtOnceTakeTheDrawsOfOneSerialRun) {
    GameMap* map = GameMap::getInstance();
    constexpr int threads = 4;
    constexpr int draws = 4000;
    constexpr int high = 1000000;
    luaMapRandSeed(map, 7);
    std::vector<std::vector<int>> got(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&got, map, t] {
            for (int i = 0; i < draws; ++i)
                got[static_cast<size_t>(t)].push_back(luaMapRand(map, 0, high));
        });
    for (std::thread& worker : workers)
        worker.join();
    std::vector<int> all;
    for (const std::vector<int>& part : got)
        all.insert(all.end(), part.begin(), part.end());
    std::mt19937 serial(7u);
    std::vector<int> expected;
    for (int i = 0; i < threads * draws; ++i)
        expected.push_back(boost::random::uniform_int_distribution<int>(0, high)(serial));
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

} // namespace
