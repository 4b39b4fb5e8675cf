// Resource sources leaving the map: the grid queue and the falling model of one removal (a
// second removal does nothing), the area removals that only queue, and the falling objects'
// progress, end and world transforms.
#include "tests/game/map/ResourceMapTestSupport.h"
#include "tests/support/ScenePrefabs.h"

#include <game/map/GameMap.h>

#include <cmath>

using namespace QNL;
using namespace QNL::restest;

namespace {

void removalExpectMatrixNear(const D3DXMATRIX& got, const D3DXMATRIX& want, const std::string& what) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-4f) << what << " [" << r << "][" << c << "]";
}

using ResourceRemovalTest = ResourceMapTest;

TEST_F(ResourceRemovalTest, aBigSourceHandsItsOwnBrushToTheFallOnce) {
    GameResourceSource* tree = place("tree", 10.0f, 12.0f);
    const BrushHandle brush = tree->getBrush();
    ASSERT_TRUE(brush.isValid());
    map().removeResourceInstance(tree, false, false, 0.5f);
    EXPECT_FALSE(tree->getBrush().isValid());
    EXPECT_EQ(map().getQueuedGridRemovals(false), std::vector<ObjectUID>{tree->getUID()});
    const std::vector<FallingObject> falling = map().getFallingObjects(1);
    ASSERT_EQ(falling.size(), 1u);
    EXPECT_EQ(falling[0].brush.id, brush.id);
    EXPECT_FLOAT_EQ(falling[0].fallDirection, 0.5f);
    EXPECT_FLOAT_EQ(falling[0].yaw, tree->getAngle());
    EXPECT_FLOAT_EQ(falling[0].scale, 2.0f);
    EXPECT_FLOAT_EQ(falling[0].progress, 0.0f);
    EXPECT_FLOAT_EQ(falling[0].position.x, 10.0f);
    EXPECT_FLOAT_EQ(falling[0].position.z, 12.0f);

    // Already queued: no second fall, no second queue entry, no new brush.
    const size_t brushes = brushCount();
    tree->setBrush(brush);
    map().removeResourceInstance(tree, false, true, 1.0f);
    EXPECT_EQ(map().getFallingObjects(1).size(), 1u);
    EXPECT_EQ(map().getQueuedGridRemovals(false).size(), 1u);
    EXPECT_EQ(brushCount(), brushes);

    // The flush takes it out of the grid once.
    const ObjectUID uid = tree->getUID();
    map().applyBigGridRemovals();
    EXPECT_EQ(map().bigResourceGrid->getResourceByUID(uid), nullptr);
    EXPECT_TRUE(map().getQueuedGridRemovals(false).empty());
}

TEST_F(ResourceRemovalTest, aSmallSourceFallsWithANewFirstStageBrushInItsColours) {
    const struct {
        const char* kind;
        int animation;
        float autumn;
        float scale;
    } cases[] = {{"bush", 1, 0.0f, 0.5f}, {"herb", 2, 1.0f, 0.25f}};
    for (const auto& c : cases) {
        GameResourceSource* small = place(c.kind, 20.0f, 30.0f);
        const size_t before = brushCount();
        map().removeResourceInstance(small, false, false, 0.0f);
        EXPECT_EQ(brushCount(), before + 1) << c.kind;
        EXPECT_EQ(map().getQueuedGridRemovals(true).back(), small->getUID());
        const std::vector<FallingObject> falling = map().getFallingObjects(c.animation);
        ASSERT_EQ(falling.size(), 1u) << c.kind;
        const BrushHandle brush = falling[0].brush;
        const D3DXVECTOR4 params = testsupport::instanceParams(brush);
        EXPECT_EQ(params, D3DXVECTOR4(1.0f, 1.0f, 1.0f, c.autumn)) << c.kind;
        // Placed at scale 1.0; the fall carries the source's visual scale.
        const D3DXMATRIX placed = brush.getWorldMatrix();
        EXPECT_NEAR(placed._11 * placed._11 + placed._13 * placed._13, 1.0f, 1e-5f) << c.kind;
        EXPECT_FLOAT_EQ(falling[0].scale, c.scale) << c.kind;
    }
}

TEST_F(ResourceRemovalTest, withoutAnimationTheBrushGoesAtOnceAndNothingFalls) {
    GameResourceSource* stump = place("stump", 5.0f, 5.0f);
    const BrushHandle brush = stump->getBrush();
    ASSERT_TRUE(testsupport::holdsBrush(brush));
    map().removeResourceInstance(stump, false, false, 0.0f);
    EXPECT_FALSE(testsupport::holdsBrush(brush));
    EXPECT_TRUE(map().getFallingObjects(1).empty());
    EXPECT_TRUE(map().getFallingObjects(2).empty());
    // An invalid brush is never animated.
    map().addFallingObject(BrushHandle(), D3DXVECTOR3(0, 0, 0), 0.0f, 0.0f, 1, 1.0f);
    EXPECT_TRUE(map().getFallingObjects(1).empty());
}

TEST_F(ResourceRemovalTest, areaRemovalsQueueEachSourceOnceAndStartNoFall) {
    GameResourceSource* bushIn = place("bush", 12.0f, 12.0f);
    GameResourceSource* herbIn = place("herb", 14.5f, 11.0f);
    GameResourceSource* treeIn = place("tree", 13.0f, 13.0f);
    GameResourceSource* rockIn = place("rock", 11.0f, 14.9f);
    place("bush", 30.0f, 30.0f);
    place("tree", 9.9f, 12.0f);
    // Growing bushes inside and outside the area.
    map().addNewResource(D3DXVECTOR2(11.0f, 11.0f), "bush", 0, 0.0f);
    map().addNewResource(D3DXVECTOR2(40.0f, 11.0f), "bush", 0, 0.0f);
    map().addNewGrowingResources();
    ASSERT_EQ(map().getGrowingResourceCount(), 2u);
    const size_t brushes = brushCount();

    const BuildingArea area = BuildingArea::fromCells(10, 10, 15, 15);
    map().deleteSmallResources(area);
    map().deleteSmallResources(area);
    map().deleteBigResources(area);
    map().deleteBigResources(area);
    const std::vector<ObjectUID> small = map().getQueuedGridRemovals(true);
    const std::vector<ObjectUID> big = map().getQueuedGridRemovals(false);
    EXPECT_EQ(std::set<ObjectUID>(small.begin(), small.end()),
              (std::set<ObjectUID>{bushIn->getUID(), herbIn->getUID()}));
    EXPECT_EQ(small.size(), 2u);
    EXPECT_EQ(std::set<ObjectUID>(big.begin(), big.end()),
              (std::set<ObjectUID>{treeIn->getUID(), rockIn->getUID()}));
    EXPECT_EQ(big.size(), 2u);
    EXPECT_TRUE(map().getFallingObjects(1).empty());
    EXPECT_TRUE(map().getFallingObjects(2).empty());
    // The growing bush inside went with its brush; the big sources keep theirs until the flush.
    EXPECT_EQ(map().getGrowingResourceCount(), 1u);
    EXPECT_EQ(brushCount(), brushes - 1);
    EXPECT_TRUE(treeIn->getBrush().isValid());
}

TEST_F(ResourceRemovalTest, aTreeTipsOverInTheFirstHalfAndSinksInTheSecond) {
    const BrushHandle brush = map().loadPrefab(L"tree.prefab", D3DXVECTOR3(0, 0, 0), false, 0.0f, 1.0f);
    map().addFallingObject(brush, D3DXVECTOR3(4.0f, 2.0f, 6.0f), 0.0f, 0.0f, 1, 2.0f);
    const float pi = 3.14159265f;
    const struct {
        uint64_t elapsed;
        float tilt; // quarter turns
        float sink;
    } steps[] = {{0, 0.0f, 0.0f}, {1250, 0.25f, 0.0f}, {1250, 1.0f, 0.0f}, {1250, 1.0f, 2.5f}};
    for (const auto& s : steps) {
        map().updateFallingObjects(s.elapsed);
        map().updateFallingObjectTransforms();
        const float c = std::cos(s.tilt * pi / 2.0f), sn = std::sin(s.tilt * pi / 2.0f);
        const D3DXMATRIX want(2, 0, 0, 0, 0, 2 * c, 2 * sn, 0, 0, -2 * sn, 2 * c, 0, 4.0f, 2.0f - s.sink,
                              6.0f, 1);
        removalExpectMatrixNear(brush.getWorldMatrix(), want,
                                "progress " + std::to_string(map().getFallingObjects(1)[0].progress));
    }
    map().updateFallingObjects(1250);
    EXPECT_TRUE(map().getFallingObjects(1).empty());
    EXPECT_FALSE(testsupport::holdsBrush(brush));
}

TEST_F(ResourceRemovalTest, theFallTurnsAboutTheAxisOfItsDirectionAndKeepsTheModelsYaw) {
    const BrushHandle brush = map().loadPrefab(L"tree.prefab", D3DXVECTOR3(0, 0, 0), false, 0.0f, 1.0f);
    const float yaw = 0.3f, direction = 1.1f;
    map().addFallingObject(brush, D3DXVECTOR3(1.0f, 0.0f, 1.0f), yaw, direction, 1, 1.0f);
    map().updateFallingObjects(2500);
    map().updateFallingObjectTransforms();
    const D3DXMATRIX world = brush.getWorldMatrix();
    // The model's up axis (second row) lies flat along the direction's rotated z axis.
    EXPECT_NEAR(world._21, std::sin(direction), 1e-4f);
    EXPECT_NEAR(world._22, 0.0f, 1e-4f);
    EXPECT_NEAR(world._23, std::cos(direction), 1e-4f);
    // Its own x axis, turned by the yaw against the direction, tips up with it.
    EXPECT_NEAR(world._12, std::sin(yaw - direction), 1e-4f);
}

TEST_F(ResourceRemovalTest, aSinkingObjectKeepsItsRotationAtScaleOne) {
    const BrushHandle brush = map().loadPrefab(L"rock.prefab", D3DXVECTOR3(0, 0, 0), false, 0.0f, 1.0f);
    const float yaw = 0.7f;
    map().addFallingObject(brush, D3DXVECTOR3(3.0f, 1.0f, 5.0f), yaw, 2.0f, 2, 3.0f);
    const struct {
        uint64_t elapsed;
        float sink;
    } steps[] = {{2500, 2.5f}, {1250, 5.625f}};
    for (const auto& s : steps) {
        map().updateFallingObjects(s.elapsed);
        map().updateFallingObjectTransforms();
        const float c = std::cos(yaw), sn = std::sin(yaw);
        const D3DXMATRIX want(c, 0, -sn, 0, 0, 1, 0, 0, sn, 0, c, 0, 3.0f, 1.0f - s.sink, 5.0f, 1);
        removalExpectMatrixNear(brush.getWorldMatrix(), want,
                                "sink " + std::to_string(s.sink));
    }
}

TEST_F(ResourceRemovalTest, pausedFramesHoldFallsAndALongFrameEndsThemAll) {
    std::vector<BrushHandle> brushes;
    for (int animation : {1, 2, 1, 2}) {
        brushes.push_back(map().loadPrefab(L"x.prefab", D3DXVECTOR3(0, 0, 0), false, 0.0f, 1.0f));
        map().addFallingObject(brushes.back(), D3DXVECTOR3(0, 0, 0), 0.0f, 0.0f, animation, 1.0f);
    }
    map().updateFallingObjects(0);
    EXPECT_EQ(map().getFallingObjects(1).size(), 2u);
    EXPECT_EQ(map().getFallingObjects(1)[0].progress, 0.0f);
    map().updateFallingObjects(6000);
    EXPECT_TRUE(map().getFallingObjects(1).empty());
    EXPECT_TRUE(map().getFallingObjects(2).empty());
    for (const BrushHandle& brush : brushes)
        EXPECT_FALSE(testsupport::holdsBrush(brush));
}

TEST_F(ResourceRemovalTest, theFrameStepAdvancesFallsOnceWithTheWholeStep) {
    const BrushHandle brush = map().loadPrefab(L"x.prefab", D3DXVECTOR3(0, 0, 0), false, 0.0f, 1.0f);
    map().addFallingObject(brush, D3DXVECTOR3(0, 0, 0), 0.0f, 0.0f, 1, 1.0f);
    gameUpdate(1200, 40);
    ASSERT_EQ(map().getFallingObjects(1).size(), 1u);
    EXPECT_NEAR(map().getFallingObjects(1)[0].progress, 0.24f, 1e-6f);
}

} // namespace
