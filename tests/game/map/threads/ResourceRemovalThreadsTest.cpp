// Resource removals from many workers while the frame advances and draws the falls: every
// source is queued for its grid exactly once, makes exactly one falling brush, and every
// falling brush is gone once the falls end.
#include "tests/game/map/ResourceMapTestSupport.h"

#include <game/map/GameMap.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

using namespace QNL;
using namespace QNL::restest;

namespace {

using ResourceRemovalThreadsTest = ResourceMapTest;

TEST_F(ResourceRemovalThreadsTest, manyRemoversQueueEachSourceOnceWhileTheFrameAdvancesTheFalls) {
    constexpr int perKind = 150;
    constexpr int removers = 8;
    std::vector<ObjectUID> placed;
    std::set<ObjectUID> trees, bushes;
    for (int i = 0; i < perKind; ++i) {
        const float x = static_cast<float>(i % 60) + 0.5f, y = static_cast<float>(i / 60) * 3.0f + 0.5f;
        placed.push_back(place("tree", x, y)->getUID());
        trees.insert(placed.back());
        placed.push_back(place("bush", x, y + 1.0f)->getUID());
        bushes.insert(placed.back());
    }
    // The grids hold still from here on: their sources stay where they are.
    std::vector<GameResourceSource*> all;
    for (size_t i = 0; i < placed.size(); ++i)
        all.push_back((i % 2 ? map().smallResourceGrid : map().bigResourceGrid)->getResourceByUID(placed[i]));
    const size_t brushesBefore = brushCount();

    std::atomic<int> running{removers};
    std::thread frame([this, &running] {
        while (running.load() > 0) {
            map().updateFallingObjects(40);
            std::thread transforms([this] { map().updateFallingObjectTransforms(); });
            map().checkHumansReachability();
            transforms.join();
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < removers; ++t)
        threads.emplace_back([this, t, &all, &running] {
            std::vector<GameResourceSource*> order = all;
            std::rotate(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(t * 37 % order.size()),
                        order.end());
            if (t % 2)
                std::reverse(order.begin(), order.end());
            for (GameResourceSource* source : order)
                map().removeResourceInstance(source, false, false, static_cast<float>(t));
            --running;
        });
    for (std::thread& thread : threads)
        thread.join();
    frame.join();

    const std::vector<ObjectUID> big = map().getQueuedGridRemovals(false);
    const std::vector<ObjectUID> small = map().getQueuedGridRemovals(true);
    EXPECT_EQ(big.size(), trees.size());
    EXPECT_EQ(std::set<ObjectUID>(big.begin(), big.end()), trees);
    EXPECT_EQ(small.size(), bushes.size());
    EXPECT_EQ(std::set<ObjectUID>(small.begin(), small.end()), bushes);
    // One new brush per small source, none for the big ones.
    EXPECT_EQ(brushCount(), brushesBefore + bushes.size());
    map().updateFallingObjects(6000);
    EXPECT_TRUE(map().getFallingObjects(1).empty());
    EXPECT_EQ(brushCount(), 0u);
    map().applyBigGridRemovals();
    map().applySmallGridRemovals();
    EXPECT_EQ(map().bigResourceGrid->getResourceCount(), 0u);
    EXPECT_EQ(map().smallResourceGrid->getResourceCount(), 0u);
}

} // namespace
