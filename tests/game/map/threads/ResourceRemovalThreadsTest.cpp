// Resource removals from many workers while the frame advances and draws the falls: every
// source is queued for its grid exactly once, makes exactly one falling brush, and every
// falling brush is gone once the falls end; a falling brush keeps its look while other
// brushes leave its block.
#include "tests/game/map/ResourceMapTestSupport.h"
#include "tests/support/ScenePrefabs.h"

#include <game/map/GameMap.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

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

// A small source's falling brush is placed and then given its look (autumn herbs: all ones)
// while the frame thread removes other brushes of the same block, and a removal moves its
// block's last brush, often the one just placed, into the freed slot. The look is set under
// the scene's lock, which the removal holds: no look goes to a slot the brush has left (under
// ThreadSanitizer the unlocked look is a reported race).
TEST_F(ResourceRemovalThreadsTest, aFallingBrushKeepsItsLookWhileBrushesLeaveItsBlock) {
    constexpr int herbs = 400;
    constexpr int fillers = 1200;
    constexpr int removers = 4;
    std::vector<ObjectUID> placed;
    for (int i = 0; i < herbs; ++i)
        placed.push_back(
            place("herb", static_cast<float>(i % 60) + 0.5f, static_cast<float>(i / 60) * 2.0f + 0.5f)->getUID());
    // The grid holds still from here on.
    std::vector<GameResourceSource*> sources;
    for (const ObjectUID uid : placed)
        sources.push_back(map().smallResourceGrid->getResourceByUID(uid));
    const size_t brushesBefore = brushCount();
    // The blocks are filled first, so the falling brushes land between the ones that leave.
    std::vector<BrushHandle> filling;
    for (int i = 0; i < fillers; ++i) {
        filling.push_back(map().loadPrefab(L"models/herb0.prefab", D3DXVECTOR3(0.5f, 0.0f, 0.5f)));
        ASSERT_TRUE(filling.back().isValid());
        filling.back().setInstanceParams(D3DXVECTOR4(0.5f, 0.25f, 0.0f, 0.0f));
    }
    // Lock-step without ordering anything (relaxed counters): after each fall the frame thread
    // removes one brush from the first block, where the next fall's brush goes, before that
    // remover goes on; each removal moves the block's last brush, most often the one just placed.
    std::atomic<int> running{removers}, falls{0}, removed{0};
    std::thread frame([this, &filling, &running, &falls, &removed] {
        for (BrushHandle& brush : filling) {
            while (running.load() > 0 && falls.load(std::memory_order_relaxed) <= removed.load(std::memory_order_relaxed))
                std::this_thread::yield();
            map().removeBrush(brush);
            removed.fetch_add(1, std::memory_order_relaxed);
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < removers; ++t)
        threads.emplace_back([this, t, &sources, &running, &falls, &removed] {
            for (size_t i = static_cast<size_t>(t); i < sources.size(); i += removers) {
                map().removeResourceInstance(sources[i], false, false, 0.0f);
                const int mine = falls.fetch_add(1, std::memory_order_relaxed) + 1;
                while (removed.load(std::memory_order_relaxed) < mine)
                    std::this_thread::yield();
            }
            --running;
        });
    for (std::thread& thread : threads)
        thread.join();
    frame.join();

    const std::vector<FallingObject> falling = map().getFallingObjects(RES_SOURCE_DESTROY_FALL_DOWN);
    ASSERT_EQ(falling.size(), size_t(herbs));
    EXPECT_EQ(brushCount(), brushesBefore + herbs);
    size_t wrong = 0;
    for (const FallingObject& record : falling) {
        const D3DXVECTOR4 look = testsupport::instanceParams(record.brush);
        if ((look.x != 1.0f || look.y != 1.0f || look.z != 1.0f || look.w != 1.0f) && wrong++ < 3)
            ADD_FAILURE() << "a falling herb's look is " << look.x << ", " << look.y << ", " << look.z << ", "
                          << look.w;
    }
    EXPECT_EQ(wrong, 0u);
    map().updateFallingObjects(6000);
    EXPECT_EQ(brushCount(), brushesBefore);
}

} // namespace
