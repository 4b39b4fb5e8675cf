// The world-update graph frame after frame on the task manager's workers while, between the
// frames, several threads queue new sources and removals as the simulation step's batches
// do: both grid jobs work in parallel on their own grids and read the new-source list
// without racing (run under TSan), every new source reaches one grid, every removal leaves.
#include "tests/game/map/ResourceMapTestSupport.h"

#include <engine/jobs/TaskManager.h>
#include <game/world/GameFrameUpdate.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace QNL;
using namespace QNL::restest;

namespace {

// The graph's jobs on the workers, as a large settlement runs them.
class FrameGraphThreadsTest : public ResourceMapTest {
protected:
    FrameGraphThreadsTest() { setFrameGraphAlwaysOnWorkers(true); }
    ~FrameGraphThreadsTest() override { setFrameGraphAlwaysOnWorkers(false); }
};

TEST_F(FrameGraphThreadsTest, framesAndTheStepsQueuesHandOverEverySourceOnce) {
    constexpr int frames = 120;
    constexpr int producers = 4;
    sources["tree"].growTime = 5000;
    sources["bush"].growTime = 5000;
    std::vector<ObjectUID> placed;
    for (int i = 0; i < 40; ++i) {
        placed.push_back(place("tree", 1.0f + 1.5f * static_cast<float>(i), 60.0f)->getUID());
        placed.push_back(place("bush", 1.0f + 1.5f * static_cast<float>(i), 62.0f)->getUID());
    }
    // Small growing resources that ripen into sources inside the frames.
    for (int i = 0; i < 20; ++i)
        map().addNewResource(D3DXVECTOR2(2.0f + 3.0f * static_cast<float>(i), 2.0f), "herb", 0, 0.0f);
    map().addNewGrowingResources();

    size_t removed = 0;
    std::atomic<size_t> created{0};
    for (int f = 0; f < frames; ++f) {
        // The step's batches: new sources and removals from several threads at once.
        std::vector<std::thread> threads;
        for (int t = 0; t < producers; ++t)
            threads.emplace_back([this, f, t, &created] {
                const float x = 1.0f + static_cast<float>((f * producers + t) % 60);
                const float y = 10.0f + static_cast<float>(t) * 10.0f;
                map().addNewResource(D3DXVECTOR2(x, y), t % 2 ? "rock" : "bush", 1, 0.0f);
                created.fetch_add(1);
            });
        if (f < static_cast<int>(placed.size()) / 2) {
            // The grids hold still between the frames.
            GameResourceSource* tree = map().bigResourceGrid->getResourceByUID(placed[static_cast<size_t>(2 * f)]);
            GameResourceSource* bush =
                map().smallResourceGrid->getResourceByUID(placed[static_cast<size_t>(2 * f + 1)]);
            threads.emplace_back([this, tree] { map().removeResourceInstance(tree, false, false, 1.0f); });
            threads.emplace_back([this, bush] { map().removeResourceInstance(bush, true, false, 0.0f); });
            removed += 2;
        }
        for (std::thread& thread : threads)
            thread.join();
        startGameFrameUpdate(f % 3 ? 40u : 0u, 16u);
        getFrameUpdateEndJob()->wait();
        EXPECT_TRUE(map().getResourceSourcesNew().empty());
        map().updateFallingObjects(40);
    }
    EXPECT_EQ(map().getGrowingResourceCount(), 0u);
    EXPECT_TRUE(map().getQueuedGridRemovals(false).empty());
    EXPECT_TRUE(map().getQueuedGridRemovals(true).empty());
    const size_t total = map().bigResourceGrid->getResourceCount() + map().smallResourceGrid->getResourceCount();
    EXPECT_EQ(total, placed.size() - removed + created.load() + 20u);
    EXPECT_EQ(map().bigResourceGrid->getResourceCount(), created.load() / 2);
}

} // namespace
