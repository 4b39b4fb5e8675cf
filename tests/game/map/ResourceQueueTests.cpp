// The resource removal queue and the removals in progress, and the spacing and place tests of
// new resource sources, over the tests' own resource kinds.
#include "tests/game/map/ResourceMapTestSupport.h"

#include <game/map/GameMap.h>

#include <deque>
#include <vector>

using namespace QNL;
using namespace QNL::restest;

namespace {

class ResourceQueueTest : public ResourceMapTest {
protected:
    ResourceQueueTest() {
        GameConfig* config = GameConfig::getInstance();
        savedMaxRadius = config->maxResourceSourceRadius;
        config->maxResourceSourceRadius = 2.0f;
    }
    ~ResourceQueueTest() override { GameConfig::getInstance()->maxResourceSourceRadius = savedMaxRadius; }

    std::deque<ObjectUID> queue() { return map().resourcesToRemove; }

    float savedMaxRadius = 0.0f;
};

TEST_F(ResourceQueueTest, theQueueRefusesDuplicatesAndPutsUrgentOnesFirst) {
    EXPECT_TRUE(map().addResourceToRemove(11u, false));
    EXPECT_TRUE(map().addResourceToRemove(12u, false));
    EXPECT_FALSE(map().addResourceToRemove(11u, true)) << "queued already";
    EXPECT_TRUE(map().beginResourceRemove(13u));
    EXPECT_FALSE(map().addResourceToRemove(13u, false)) << "in progress";
    EXPECT_TRUE(map().addResourceToRemove(14u, true));
    EXPECT_EQ(queue(), (std::deque<ObjectUID>{14u, 11u, 12u}));
    EXPECT_TRUE(map().isResourceQueuedForRemoval(13u));
    EXPECT_TRUE(map().isResourceQueuedForRemoval(12u));
    EXPECT_FALSE(map().isResourceQueuedForRemoval(15u));

    EXPECT_TRUE(map().prioritizeResourceRemove(12u));
    EXPECT_FALSE(map().prioritizeResourceRemove(13u)) << "in progress: not queued by the priority";
    EXPECT_EQ(queue(), (std::deque<ObjectUID>{12u, 14u, 11u}));

    EXPECT_FALSE(map().beginResourceRemove(13u)) << "begun twice";
    std::vector<ObjectUID> removing{99u};
    map().getRemovingResources(removing);
    EXPECT_EQ(removing, (std::vector<ObjectUID>{99u, 13u})) << "appended, not cleared";
}

TEST_F(ResourceQueueTest, cancellingRefusesOnlyWhileATaskRemovesTheSource) {
    GameResourceSource* queued = place("tree", 10.0f, 10.0f);
    const ObjectUID queuedUid = queued->getUID();
    GameResourceSource* working = place("rock", 14.0f, 10.0f);
    const ObjectUID workingUid = working->getUID();
    GameResourceSource* loose = place("stump", 18.0f, 10.0f);
    map().addResourceToRemove(queuedUid, false);
    map().beginResourceRemove(workingUid);
    EXPECT_TRUE(map().cancelResourceRemove(map().bigResourceGrid->getResourceByUID(queuedUid)));
    EXPECT_TRUE(queue().empty());
    EXPECT_FALSE(map().cancelResourceRemove(map().bigResourceGrid->getResourceByUID(workingUid)));
    EXPECT_TRUE(map().isResourceRemoving(workingUid));
    EXPECT_TRUE(map().cancelResourceRemove(loose)) << "in neither list";
}

TEST_F(ResourceQueueTest, anUnfinishedTaskRequeuesOnlyStandingSourcesOfTheClearedClasses) {
    const struct {
        const char* kind;
        bool finished;
        bool requeued;
    } cases[] = {{"stump", false, true}, {"tree", false, true}, {"bush", false, false}, {"stump", true, false}};
    for (const auto& c : cases) {
        map().resourcesToRemove = {500u};
        const ObjectUID uid = place(c.kind, 30.0f, 30.0f)->getUID();
        ASSERT_TRUE(map().beginResourceRemove(uid));
        map().endResourceRemove(uid, c.finished);
        EXPECT_FALSE(map().isResourceRemoving(uid)) << c.kind;
        const std::deque<ObjectUID> expected =
            c.requeued ? std::deque<ObjectUID>{500u, uid} : std::deque<ObjectUID>{500u};
        EXPECT_EQ(queue(), expected) << c.kind << (c.finished ? " finished" : "");
    }
    // A source that is gone is not queued again.
    ASSERT_TRUE(map().beginResourceRemove(7777u));
    map().endResourceRemove(7777u, false);
    EXPECT_EQ(queue(), (std::deque<ObjectUID>{500u}));
}

TEST_F(ResourceQueueTest, thePopDropsGoneSourcesAndFindsSmallOnes) {
    const ObjectUID bush = place("bush", 12.0f, 12.0f)->getUID();
    map().resourcesToRemove = {4242u, bush};
    GameResourceSource* popped = map().popResourceToRemove();
    ASSERT_NE(popped, nullptr);
    EXPECT_EQ(popped->getUID(), bush);
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(map().popResourceToRemove(), nullptr);
}

TEST_F(ResourceQueueTest, spacingKeepsBothRadiiApartButOnlyOneCellBetweenATreeAndOthers) {
    sources["tree"].radius = 2.0f;
    sources["rock"].radius = 1.5f;
    sources["bush"].radius = 1.5f;
    sources["sapling"] = sources["tree"];
    sources["sapling"].radius = 1.5f;
    const struct {
        const char* placed;
        float dx;
        const char* tested;
        bool fits;
    } cases[] = {
        {"tree", 3.0f, "sapling", false}, // two trees: 2 + 1.5 > 3
        {"tree", 3.0f, "bush", true},     // a tree and a plant: 1.0
        {"tree", 0.9f, "bush", false},
        {"rock", 3.0f, "rock", true},     // 1.5 + 1.5 is not greater than 3
        {"rock", 2.9f, "rock", false},
        {"rock", 0.9f, "tree", false},
        {"rock", 1.0f, "tree", true},
    };
    float y = 6.0f;
    for (const auto& c : cases) {
        place(c.placed, 10.0f, y);
        EXPECT_EQ(map().checkResourceSpacing(D3DXVECTOR2(10.0f + c.dx, y), sources[c.tested]), c.fits)
            << c.placed << " / " << c.tested << " at " << c.dx;
        y += 8.0f;
    }
}

TEST_F(ResourceQueueTest, spacingCountsQueuedSourcesAndRefusesBuiltCells) {
    sources["rock"].radius = 2.0f;
    map().addNewResource(D3DXVECTOR2(40.0f, 40.0f), "rock", 1, 0.0f);
    EXPECT_FALSE(map().checkResourceSpacing(D3DXVECTOR2(41.0f, 40.0f), sources["rock"]));
    EXPECT_TRUE(map().checkResourceSpacing(D3DXVECTOR2(46.0f, 40.0f), sources["rock"]));
    map().getPathfinder()->setCellType(20, 21, PathfindingA::cellRoad);
    EXPECT_FALSE(map().checkResourceSpacing(D3DXVECTOR2(20.5f, 20.5f), sources["rock"])) << "a road next to it";
}

TEST_F(ResourceQueueTest, thePlaceTestComparesHeightsStrictlyAndKeepsTreesFromWater) {
    testsupport::setLandHeights(64, std::vector<float>(64 * 64, 0.0f));
    const D3DXVECTOR2 at(30.0f, 30.0f);
    EXPECT_FALSE(map().isResourcePlaceValid(at, sources["rock"], 0.0f, 10.0f, 0, 90, false, false, 0.0f))
        << "height 0 is not above a minimum of 0";
    EXPECT_TRUE(map().isResourcePlaceValid(at, sources["rock"], -1.0f, 10.0f, 0, 90, false, false, 0.0f));
    EXPECT_FALSE(map().isResourcePlaceValid(at, sources["rock"], -1.0f, 10.0f, 0, 90, true, false, 0.0f));
    testsupport::setLandHeights(64, std::vector<float>(64 * 64, 3.0f));
    EXPECT_FALSE(map().isResourcePlaceValid(D3DXVECTOR2(1.0f, 30.0f), sources["tree"], -1.0f, 10.0f, 0, 90, true,
                                            true, 3.0f))
        << "the map's edge is water";
    EXPECT_TRUE(map().isResourcePlaceValid(D3DXVECTOR2(1.0f, 30.0f), sources["rock"], -1.0f, 10.0f, 0, 90, true,
                                           true, 3.0f))
        << "stone does not mind water";
    EXPECT_FALSE(map().isResourcePlaceValid(at, sources["rock"], -1.0f, 10.0f, 1, 90, true, false, 0.0f))
        << "level ground is below a minimum slope of 1";
}

} // namespace
