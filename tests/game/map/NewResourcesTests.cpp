// New resources entering the map: the choice between a growing resource and a source, the
// angle byte, the growth of small growing resources into sources (or into nothing), the grid
// removal queues, the piles on the ground with their queues, and the round-robin check that
// citizens still reach their house and work building.
#include "tests/game/map/ResourceMapTestSupport.h"
#include "tests/support/StopChecks.h"

#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/config/BuildingConfig.h>
#include <game/frame/EventSystem.h>
#include <game/terrain/HeightMap.h>
#include <game/world/GameTime.h>
#include <game/world/ResourceOut.h>

#include <algorithm>
#include <vector>

using namespace QNL;
using namespace QNL::restest;

namespace {

using NewResourcesTest = ResourceMapTest;

// Moves the queued sources into their grids as the world update does.
void newResourcesFlush(GameMap& map) {
    map.addNewResourceSourcesToGrid(true);
    map.addNewResourceSourcesToGrid(false);
    map.clearNewResourceSources();
}

TEST_F(NewResourcesTest, aSmallKindWithoutAgeGrowsEverythingElseIsASource) {
    const struct {
        const char* kind;
        uint32_t lifeTime;
        bool growing;
    } cases[] = {
        {"bush", 0, true}, {"herb", 0, true}, {"bush", 1, false}, {"tree", 0, false}, {"rock", 500, false}};
    for (const auto& c : cases) {
        map().addNewResource(D3DXVECTOR2(5.0f, 6.0f), c.kind, c.lifeTime, 0.0f);
        EXPECT_EQ(map().getNewGrowingResourceCount(), c.growing ? 1u : 0u) << c.kind << " " << c.lifeTime;
        EXPECT_EQ(map().getNewResourceSourceCount(), c.growing ? 0u : 1u) << c.kind << " " << c.lifeTime;
        map().addNewGrowingResources();
        newResourcesFlush(map());
    }
    EXPECT_EQ(map().getGrowingResourceCount(), 2u);
    EXPECT_EQ(map().smallResourceGrid->getResourceCount(), 1u);
    EXPECT_EQ(map().bigResourceGrid->getResourceCount(), 2u);
    // A big source joins its grid with its brush, at the given age.
    for (const auto& source : map().bigResourceGrid->getResources())
        EXPECT_TRUE(source.getBrush().isValid());
}

TEST_F(NewResourcesTest, theAngleIsStoredAsTheLowByteOfItsTruncatedSteps) {
    const struct {
        float angle;
        float stored;
    } cases[] = {{3.14159265f, 128.0f}, {6.2831853f, 0.0f}, {0.02f, 0.0f}, {0.03f, 1.0f}, {1.0f, 40.0f}};
    for (const auto& c : cases) {
        map().addNewResource(D3DXVECTOR2(5.0f, 6.0f), "tree", 1, c.angle);
        newResourcesFlush(map());
        const auto& sources = map().bigResourceGrid->getResources();
        EXPECT_NEAR(sources.back().getAngle(), c.stored * 6.2831853f / 256.0f, 1e-5f) << c.angle;
    }
}

TEST_F(NewResourcesTest, growingResourcesTurnIntoSourcesWhenGrownWarmAndNotCrowded) {
    map().addNewResource(D3DXVECTOR2(20.0f, 20.0f), "bush", 0, 0.0f);
    map().addNewGrowingResources();
    ASSERT_EQ(map().getGrowingResourceCount(), 1u);
    EXPECT_EQ(map().getNewGrowingResourceCount(), 0u);
    const size_t brushes = brushCount();
    ASSERT_GE(brushes, 1u);

    map().updateGrowingResources(600);
    EXPECT_EQ(map().getGrowingResourceCount(), 1u);
    EXPECT_EQ(map().getNewResourceSourceCount(), 0u);
    // Paused: nothing moves.
    map().updateGrowingResources(0);
    EXPECT_EQ(map().getGrowingResourceCount(), 1u);
    map().updateGrowingResources(400);
    EXPECT_EQ(map().getGrowingResourceCount(), 0u);
    EXPECT_EQ(map().getNewResourceSourceCount(), 1u);
    EXPECT_EQ(brushCount(), brushes - 1);
    newResourcesFlush(map());
    ASSERT_EQ(map().smallResourceGrid->getResourceCount(), 1u);
    const GameResourceSource& grown = map().smallResourceGrid->getResources()[0];
    EXPECT_EQ(grown.getLifeTime(), 1u);
    EXPECT_EQ(grown.getPos(), D3DXVECTOR2(20.0f, 20.0f));
}

TEST_F(NewResourcesTest, aGrownResourceVanishesWhenTooColdOrTooCrowded) {
    sources["bush"].temperatureMin = 5;
    sources["bush"].radius = 2.0f;
    GameTime::getInstance()->scriptTemperature = 5.0f; // at the minimum: too cold
    map().addNewResource(D3DXVECTOR2(20.0f, 20.0f), "bush", 0, 0.0f);
    map().addNewGrowingResources();
    map().updateGrowingResources(1000);
    EXPECT_EQ(map().getGrowingResourceCount(), 0u);
    EXPECT_EQ(map().getNewResourceSourceCount(), 0u);

    GameTime::getInstance()->scriptTemperature = 6.0f;
    place("herb", 21.0f, 20.5f); // within the spacing radius
    map().addNewResource(D3DXVECTOR2(20.0f, 20.0f), "bush", 0, 0.0f);
    map().addNewResource(D3DXVECTOR2(40.0f, 40.0f), "bush", 0, 0.0f);
    map().addNewGrowingResources();
    map().updateGrowingResources(1000);
    EXPECT_EQ(map().getGrowingResourceCount(), 0u);
    EXPECT_EQ(map().getNewResourceSourceCount(), 1u);
}

TEST_F(NewResourcesTest, withoutAGrowthTimeEvenAPausedFrameConvertsGrownResources) {
    GameConfig::getInstance()->growingResourceGrowTime = 0;
    map().addNewResource(D3DXVECTOR2(20.0f, 20.0f), "herb", 0, 0.0f);
    map().addNewGrowingResources();
    map().updateGrowingResources(0);
    EXPECT_EQ(map().getGrowingResourceCount(), 0u);
    EXPECT_EQ(map().getNewResourceSourceCount(), 1u);
}

TEST_F(NewResourcesTest, theStepOfTheSliceMovesNewGrowingResourcesIn) {
    map().addNewResource(D3DXVECTOR2(20.0f, 20.0f), "bush", 0, 0.0f);
    gameUpdate(16, 16);
    EXPECT_EQ(map().getGrowingResourceCount(), 1u);
    EXPECT_EQ(map().getNewGrowingResourceCount(), 0u);
}

TEST_F(NewResourcesTest, scriptsAddResourcesAndClearAreas) {
    runScript(R"(
        local map = getGameMap()
        map:addNewResource(D3DXVECTOR2(5, 6), "tree", 1, 0)
        map:addNewResource(D3DXVECTOR2(6, 5), "herb", 1, 0)
        map:addNewResource(D3DXVECTOR2(30, 30), "rock", 1, 0)
    )");
    newResourcesFlush(map());
    ASSERT_EQ(map().bigResourceGrid->getResourceCount(), 2u);
    ASSERT_EQ(map().smallResourceGrid->getResourceCount(), 1u);
    runScript(R"(
        local map = getGameMap()
        local area = BuildingArea:fromCells(0, 0, 10, 10)
        map:deleteBigResources(area)
        map:deleteSmallResources(area)
    )");
    EXPECT_EQ(map().getQueuedGridRemovals(false).size(), 1u);
    EXPECT_EQ(map().getQueuedGridRemovals(true).size(), 1u);
}

TEST_F(NewResourcesTest, aGridQueueHoldsAUidOnceUntilItIsApplied) {
    const ObjectUID tree = place("tree", 3.0f, 3.0f)->getUID();
    const ObjectUID bush = place("bush", 3.0f, 4.0f)->getUID();
    EXPECT_TRUE(map().queueBigGridRemoval(tree));
    EXPECT_FALSE(map().queueBigGridRemoval(tree));
    EXPECT_TRUE(map().queueSmallGridRemoval(bush));
    EXPECT_FALSE(map().queueSmallGridRemoval(bush));
    map().applyBigGridRemovals();
    EXPECT_EQ(map().bigResourceGrid->getResourceCount(), 0u);
    EXPECT_TRUE(map().getQueuedGridRemovals(false).empty());
    EXPECT_TRUE(map().queueBigGridRemoval(tree));
    map().applySmallGridRemovals();
    EXPECT_EQ(map().smallResourceGrid->getResourceCount(), 0u);
    EXPECT_TRUE(map().getQueuedGridRemovals(true).empty());
    // The queues are separate: the tree can be queued for the small grid too, but that grid
    // does not hold it, and handing it over stops the program.
    EXPECT_TRUE(map().queueSmallGridRemoval(tree));
    EXPECT_STOPS_LOGGING(map().applySmallGridRemovals(), "ResourceSource not found");
}

TEST_F(NewResourcesTest, pilesJoinInUidOrderAfterEqualUidsAndAreAnnounced) {
    auto a = std::make_shared<ResourceOut>(D3DXVECTOR2(1.0f, 1.0f));
    auto b = std::make_shared<ResourceOut>(D3DXVECTOR2(2.0f, 1.0f));
    auto c = std::make_shared<ResourceOut>(D3DXVECTOR2(3.0f, 1.0f));
    EventSystem::getInstance()->takeAll();
    map().insertResourceOut(c);
    map().insertResourceOut(a);
    map().insertResourceOut(b);
    const ObjectList<ResourceOut>& piles = map().getResourceOuts();
    ASSERT_EQ(piles.size(), 3u);
    EXPECT_EQ(piles[0], a);
    EXPECT_EQ(piles[1], b);
    EXPECT_EQ(piles[2], c);
    const auto events = EventSystem::getInstance()->takeAll();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].id, 8);
    EXPECT_EQ(events[0].text, "new_map_object");
    EXPECT_EQ(events[0].uid, c->getUID());
}

TEST_F(NewResourcesTest, queuedPilesAreRemovedThenAddedWithTheirHolders) {
    auto held = std::make_shared<ResourceOut>(D3DXVECTOR2(1.0f, 1.0f));
    auto free = std::make_shared<ResourceOut>(D3DXVECTOR2(2.0f, 1.0f));
    map().insertResourceOut(held);
    map().queueResourceOutRemoval(held->getUID());
    map().queueResourceOut(free, 0);
    auto again = std::make_shared<ResourceOut>(D3DXVECTOR2(3.0f, 1.0f));
    map().queueResourceOut(again, 77);
    gameUpdate(16, 16);
    const ObjectList<ResourceOut>& piles = map().getResourceOuts();
    ASSERT_EQ(piles.size(), 2u);
    EXPECT_EQ(piles[0], free);
    EXPECT_EQ(piles[1], again);
    EXPECT_EQ(map().freeResourceOuts, std::vector<ObjectUID>{free->getUID()});
    EXPECT_EQ(map().holderReservations,
              (std::vector<std::pair<ObjectUID, ObjectUID>>{{again->getUID(), 77u}}));
}

TEST_F(NewResourcesTest, aTerrainChangeLiftsPlacedAndQueuedPilesAlike) {
    std::vector<float>& heights = map().getHeightMap().getHeights();
    std::fill(heights.begin(), heights.end(), 1.0f);
    auto placed = std::make_shared<ResourceOut>(D3DXVECTOR2(5.5f, 5.5f));
    auto queued = std::make_shared<ResourceOut>(D3DXVECTOR2(9.5f, 9.5f));
    map().insertResourceOut(placed);
    map().queueResourceOut(queued, 0);
    ASSERT_FLOAT_EQ(queued->getGroundPos().y, 1.0f);
    std::fill(heights.begin(), heights.end(), 3.0f);
    map().refreshAfterTerrainChange();
    EXPECT_FLOAT_EQ(placed->getGroundPos().y, 3.0f);
    EXPECT_FLOAT_EQ(queued->getGroundPos().y, 3.0f) << "a pile not yet taken in";
}

class HumansReachTest : public NewResourcesTest {
protected:
    HumansReachTest() {
        walker.teenAge = 12;
        // An empty list sets the process-wide cursor back to 0.
        map().checkHumansReachability();
    }
};

TEST_F(HumansReachTest, nineCitizensPerCallRoundRobin) {
    auto house = makeHouse(5.0f, 5.0f);
    house->reachable = false;
    std::vector<std::shared_ptr<Human>> citizens;
    for (int i = 0; i < 20; ++i) {
        citizens.push_back(makeCitizen(&walker, 5.0f + static_cast<float>(i) * 0.1f, 6.0f));
        map().insertHuman(citizens.back());
    }
    const ObjectList<Human>& list = map().getCitizens();
    const auto homeAll = [&] {
        for (const auto& c : list)
            c->setHouse(house.get());
    };
    const auto homeless = [&] {
        std::vector<size_t> out;
        for (size_t i = 0; i < list.size(); ++i)
            if (!list[i]->getHouse())
                out.push_back(i);
        return out;
    };
    const std::vector<std::vector<size_t>> rounds{{0, 1, 2, 3, 4, 5, 6, 7, 8},
                                                  {9, 10, 11, 12, 13, 14, 15, 16, 17},
                                                  {18, 19},
                                                  {0, 1, 2, 3, 4, 5, 6, 7, 8}};
    for (const auto& round : rounds) {
        homeAll();
        map().checkHumansReachability();
        EXPECT_EQ(homeless(), round);
    }
}

TEST_F(HumansReachTest, anUnreachableHouseIsLeftAndAChildQueuedForAMove) {
    auto house = makeHouse(5.0f, 5.0f);
    auto child = makeCitizen(&walker, 5.0f, 6.0f, 11);
    auto teen = makeCitizen(&walker, 5.0f, 6.0f, 12);
    child->setHouse(house.get());
    teen->setHouse(house.get());
    map().insertHuman(child);
    map().insertHuman(teen);
    map().checkHumansReachability();
    EXPECT_EQ(child->getHouse(), house.get());
    house->reachable = false;
    map().checkHumansReachability();
    EXPECT_EQ(child->getHouse(), nullptr);
    EXPECT_EQ(teen->getHouse(), nullptr);
    EXPECT_EQ(map().childRelocations,
              (std::vector<std::pair<ObjectUID, uint32_t>>{{child->getUID(), house->getUID()}}));
}

TEST_F(HumansReachTest, onlyWorkersOfABuiltUndamagedBuildingLoseAnUnreachableWork) {
    BuildingConfig config;
    config.durability = 100;
    const struct {
        const char* profession;
        uint32_t state;
        float durability;
        bool configured;
        bool keeps;
    } cases[] = {
        {"woodcutter", 4, 100.0f, true, false},
        {"builder", 4, 100.0f, true, true},
        {"", 4, 100.0f, true, true},
        {"woodcutter", 2, 100.0f, true, true},
        {"woodcutter", 4, 50.0f, true, true},
        {"woodcutter", 4, 50.0f, false, false},
    };
    for (const auto& c : cases) {
        auto work = makeHouse(8.0f, 8.0f, c.configured ? &config : nullptr);
        work->reachable = false;
        work->setCurrentState(c.state);
        work->durability = static_cast<uint32_t>(c.durability);
        work->maxWorkerCount = 1;
        auto citizen = makeCitizen(&walker, 5.0f, 6.0f);
        citizen->setWorkHouse(work.get());
        citizen->setWorkRole(c.profession);
        map().insertHuman(citizen);
        map().checkHumansReachability();
        EXPECT_EQ(citizen->getWorkHouse() != nullptr, c.keeps)
            << c.profession << " " << c.state << " " << c.durability << " " << c.configured;
    }
}

TEST_F(HumansReachTest, aDeadCitizensProfessionPassesToTheFirstFreeAdult) {
    auto work = makeHouse(8.0f, 8.0f);
    auto other = makeHouse(9.0f, 9.0f);
    auto dead = makeCitizen(&walker, 5.0f, 6.0f);
    auto child = makeCitizen(&walker, 5.0f, 6.0f, 5);
    auto busy = makeCitizen(&walker, 5.0f, 6.0f);
    auto free = makeCitizen(&walker, 5.0f, 6.0f);
    auto later = makeCitizen(&walker, 5.0f, 6.0f);
    dead->setWorkRole("woodcutter");
    dead->setWorkHouse(work.get());
    busy->setWorkRole("farmer");
    free->setWorkHouse(other.get());
    for (const auto& c : {dead, child, busy, free, later})
        map().insertHuman(c);
    dead->setHealth(0);
    dead->initDieStatus();
    map().removeLiveObjects();
    EXPECT_EQ(map().getCitizens().size(), 4u);
    EXPECT_EQ(dead->getWorkHouse(), nullptr);
    EXPECT_EQ(free->getWorkRole(), "woodcutter");
    EXPECT_EQ(free->getWorkHouse(), nullptr);
    EXPECT_TRUE(child->getWorkRole().empty());
    EXPECT_EQ(busy->getWorkRole(), "farmer");
    EXPECT_TRUE(later->getWorkRole().empty());
}

} // namespace
