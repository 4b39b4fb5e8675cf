// Sliced search managers on several threads at once over one tree, as the level-wide ways
// computation runs them: each with its own query finds what one manager finds alone, and the
// pool's queries, the paths and their requests all come back.
#include "tests/navigation/SlicedTestSupport.h"

#include "Navigation/PathObject.h"
#include "Navigation/PathSlicedManager.h"
#include "Navigation/QuadTreePath.h"
#include "Navigation/QuadTreePathSliced.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

using namespace QNL;
using slicedtest::SlicedMap;
using slicedtest::SlicedRoads;

namespace {

struct SlicedThreadsAnswer {
    int32_t state;
    std::vector<D3DXVECTOR2> points;
};

// Queues every pair, updates until idle and keeps each search's outcome; then clears.
std::vector<SlicedThreadsAnswer>
slicedThreadsRun(PathSlicedManager& manager, const std::vector<std::pair<D3DXVECTOR2, D3DXVECTOR2>>& pairs) {
    for (const auto& p : pairs)
        manager.addNewPath(p.first, p.second, new PathObject);
    while (!manager.idle)
        manager.update();
    std::vector<SlicedThreadsAnswer> out;
    for (const auto& search : manager.searches)
        out.push_back({search->state, search->result->points});
    manager.clear();
    return out;
}

TEST(SlicedManagersThreads, managersOnManyThreadsAgreeWithOneAndGiveEverythingBack) {
    QuadTreeMapQueryManager* pool = QuadTreeMapQueryManager::getInstance();
    const size_t busyBefore = pool->busyCount(), queriesBefore = pool->busyCount() + pool->freeCount();
    const int64_t pathsBefore = QuadTreePath::liveCount, requestsBefore = PathObject::liveCount;
    {
        SlicedMap map({96, 0.25, SlicedRoads::roads, 77});
        std::vector<std::pair<D3DXVECTOR2, D3DXVECTOR2>> pairs;
        for (int i = 0; i < 24; ++i)
            pairs.push_back({map.randomOpenPoint(), map.randomOpenPoint()});

        std::vector<SlicedThreadsAnswer> expected;
        {
            PathSlicedManager alone(map.pathfinder.get());
            expected = slicedThreadsRun(alone, pairs);
        }
        int found = 0;
        for (const SlicedThreadsAnswer& e : expected)
            found += e.state == QuadTreePathSliced::SlicedFound ? 1 : 0;
        EXPECT_GT(found, 4);

        constexpr int threads = 4, rounds = 3;
        std::vector<std::vector<SlicedThreadsAnswer>> got(threads);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                PathSlicedManager manager(map.pathfinder.get());
                for (int r = 0; r < rounds; ++r) {
                    std::vector<SlicedThreadsAnswer> answers = slicedThreadsRun(manager, pairs);
                    got[t].insert(got[t].end(), answers.begin(), answers.end());
                }
            });
        for (std::thread& w : workers)
            w.join();

        for (int t = 0; t < threads; ++t) {
            ASSERT_EQ(got[t].size(), expected.size() * rounds);
            for (size_t k = 0; k < got[t].size(); ++k) {
                const SlicedThreadsAnswer& e = expected[k % expected.size()];
                EXPECT_EQ(got[t][k].state, e.state) << t << " " << k;
                EXPECT_EQ(got[t][k].points, e.points) << t << " " << k;
            }
        }
    }
    EXPECT_EQ(pool->busyCount(), busyBefore);
    EXPECT_LE(pool->busyCount() + pool->freeCount(), queriesBefore + 4) << "at most one new query per thread";
    EXPECT_EQ(QuadTreePath::liveCount, pathsBefore);
    EXPECT_EQ(PathObject::liveCount, requestsBefore);
}

} // namespace
