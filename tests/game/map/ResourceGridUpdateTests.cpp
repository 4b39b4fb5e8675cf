// The grid operations of the world update's grid jobs on the map's grids: the growth step
// (nothing ages or dies at step 0), the cyclic visual refresh of an eighth of the sources,
// the small grid's instances around the camera and the refusal of a grid being changed.
#include "tests/game/map/ResourceMapTestSupport.h"
#include "tests/support/StopChecks.h"

#include <game/map/GameMap.h>
#include <engine/scene/InstanceBatch.h>
#include <game/terrain/ResourceGridInstanced.h>

#include <vector>

using namespace QNL;
using namespace QNL::restest;

namespace {

using ResourceGridUpdateTest = ResourceMapTest;

TEST_F(ResourceGridUpdateTest, theGrowthStepAgesAndKillsOnlyWhenTimePasses) {
    sources["tree"].growTime = 1000;
    sources["rock"].temperatureMin = 50;
    sources["rock"].coldDieChance = 100.0f;
    GameResourceSource* tree = place("tree", 10.0f, 10.0f);
    GameResourceSource* rock = place("rock", 20.0f, 10.0f);
    ResourceGridBase& grid = *map().bigResourceGrid;

    grid.updateResources(0);
    EXPECT_EQ(tree->getLifeTime(), 0u);
    EXPECT_TRUE(map().getQueuedGridRemovals(false).empty());

    grid.updateResources(300);
    EXPECT_EQ(tree->getLifeTime(), 300u);
    // Too cold for the rock: it dies and queues its own removal.
    EXPECT_EQ(map().getQueuedGridRemovals(false), std::vector<ObjectUID>{rock->getUID()});
}

TEST_F(ResourceGridUpdateTest, theCyclicRefreshWalksAnEighthOfTheSourcesPerCall) {
    sources["tree"].growTime = 1000;
    std::vector<GameResourceSource*> trees;
    for (int i = 0; i < 20; ++i)
        trees.push_back(place("tree", 2.0f + 3.0f * static_cast<float>(i), 5.0f));
    ResourceGridBase& grid = *map().bigResourceGrid;
    const auto dirtyFrom = [&trees] {
        size_t first = 0;
        while (first < trees.size() && !trees[first]->isTransformDirty())
            ++first;
        for (size_t i = first; i < trees.size(); ++i)
            EXPECT_TRUE(trees[i]->isTransformDirty()) << i;
        return first;
    };
    ASSERT_EQ(dirtyFrom(), 0u);
    // n = 20: phase k refreshes [20k/8, 20k/8 + 2 + 8).
    const struct {
        unsigned phase;
        size_t cleanUpTo;
    } steps[] = {{1, 10}, {2, 12}, {3, 15}};
    for (const auto& step : steps) {
        grid.updateVisual(false);
        EXPECT_EQ(grid.visualCursor, step.phase);
        EXPECT_EQ(dirtyFrom(), step.cleanUpTo);
    }
    // Every source, and the phase stays.
    grid.updateVisual(true);
    EXPECT_EQ(dirtyFrom(), 20u);
    EXPECT_EQ(grid.visualCursor, 3u);
    for (int i = 0; i < 5; ++i)
        grid.updateVisual(false);
    EXPECT_EQ(grid.visualCursor, 0u);
}

// The map positions (x, y) of the small grid's instances, batch by batch.
std::vector<std::pair<float, float>> resourceUpdateDrawn(ResourceGridInstanced& grid) {
    std::vector<std::pair<float, float>> out;
    for (const auto& entry : grid.batches)
        for (const InstanceRecord& record : entry.second.batch->instances)
            out.emplace_back(record.translation[0], record.translation[2]);
    return out;
}

TEST_F(ResourceGridUpdateTest, theSmallGridDrawsTheSourcesWithinTheirVisionAroundTheCamera) {
    sources["bush"].visionRadius = 10.0f;
    sources["herb"].visionRadius = 4.0f;
    // Centre (30, 30): from (30, 20, 20) to (30, 0, 40).
    const D3DXVECTOR3 from(30.0f, 20.0f, 20.0f), to(30.0f, 0.0f, 40.0f);
    place("bush", 40.0f, 30.0f);
    place("bush", 30.0f, 40.01f);
    place("herb", 33.0f, 30.0f);
    place("herb", 30.0f, 25.0f);
    ResourceGridInstanced& grid = *map().getSmallResourceGridInstanced();
    ASSERT_TRUE(grid.needRebuild);

    grid.updateInstances(from, to);
    using Drawn = std::vector<std::pair<float, float>>;
    EXPECT_EQ(resourceUpdateDrawn(grid), (Drawn{{40.0f, 30.0f}, {33.0f, 30.0f}}));
    EXPECT_FALSE(grid.needRebuild);

    // A move of up to 2 units keeps the instances; a longer one rebuilds them (the bush at
    // the edge drops out, the other bush comes in).
    const D3DXVECTOR3 shift(0.0f, 0.0f, 1.9f);
    grid.updateInstances(from + shift, to + shift);
    EXPECT_EQ(resourceUpdateDrawn(grid).size(), 2u);
    const D3DXVECTOR3 further(0.0f, 0.0f, 2.1f);
    grid.updateInstances(from + further, to + further);
    EXPECT_EQ(resourceUpdateDrawn(grid), (Drawn{{30.0f, 40.01f}, {33.0f, 30.0f}}));

    // A source joining the grid near the focus marks it: the next call rebuilds in place.
    place("bush", 33.0f, 33.0f);
    EXPECT_TRUE(grid.needRebuild);
    grid.updateInstances(from + further, to + further);
    EXPECT_EQ(resourceUpdateDrawn(grid), (Drawn{{30.0f, 40.01f}, {33.0f, 33.0f}, {33.0f, 30.0f}}));
}

TEST_F(ResourceGridUpdateTest, aGridBeingChangedRefusesTheGrowthStepAndTheRefresh) {
    place("tree", 10.0f, 10.0f);
    map().bigResourceGrid->inUpdate = true;
    EXPECT_STOPS_LOGGING(map().bigResourceGrid->updateResources(16), "ERROR! Resource grid[Trees] is in update state");
    EXPECT_STOPS_LOGGING(map().bigResourceGrid->updateVisual(false), "ERROR! Resource grid[Trees] is in update state");
    map().bigResourceGrid->inUpdate = false;
}

} // namespace
