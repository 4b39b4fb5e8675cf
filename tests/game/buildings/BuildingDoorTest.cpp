// A building's walking target: the door point turned with the building and snapped onto the
// navigation, the target chosen by state and flags, the walkable point near the outline, and
// whether a walker's island reaches it.
#include "tests/support/DoorTestSupport.h"

#include <Navigation/MapQuadTree.h>
#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace QNL;
using namespace testsupport;

namespace {

constexpr float doorHalfPi = 1.5707964f;

// Land west of x = 39 (cells 0 to 38), water east of it.
bool doorWestLand(int x, int) {
    return x < 40;
}

class BuildingDoorTest : public ::testing::Test {
protected:
    BuildingDoorTest() {
        openLogFile();
        doorMakeLand(64, doorWestLand);
        withDoor = doorConfig("Hut", Work, 4, 4);
        withDoor.haveDoor = true;
        withDoor.doorOffset = D3DXVECTOR2(0.0f, 2.5f);
        noDoor = doorConfig("Shed", Work, 4, 4);
    }

    ~BuildingDoorTest() override {
        for (const auto& building : buildings)
            building->materialsGroup = nullptr;
        walkers.clear();
        buildings.clear();
        doorReleaseMap();
    }

    std::shared_ptr<Building> place(const BuildingConfig* config, float x, float y, float angle = 0.0f) {
        buildings.push_back(doorPlaceBuilding(config, x, y, angle));
        return buildings.back();
    }

    std::shared_ptr<DoorWalker> walker(float x, float y) {
        walkers.push_back(doorMakeWalker(x, y));
        return walkers.back();
    }

    // The piles are only tested for presence here: a stand-in address, taken back before the
    // building goes.
    void giveMaterialsGroup(Building& building) {
        building.materialsGroup = reinterpret_cast<ResourceGroup*>(&materialsStandIn);
    }

    BuildingConfig withDoor;
    BuildingConfig noDoor;
    int materialsStandIn = 0;
    std::vector<std::shared_ptr<Building>> buildings;
    std::vector<std::shared_ptr<DoorWalker>> walkers;
};

void doorExpectPoint(const D3DXVECTOR3& actual, float x, float z) {
    EXPECT_NEAR(actual.x, x, 1e-4f);
    EXPECT_EQ(actual.y, 0.0f);
    EXPECT_NEAR(actual.z, z, 1e-4f);
}

TEST_F(BuildingDoorTest, theDoorOffsetTurnsWithTheBuildingAroundItsCentre) {
    auto straight = place(&withDoor, 20.0f, 20.0f);
    straight->updateDoorPoint();
    doorExpectPoint(straight->doorPoint, 20.0f, 22.5f);
    // A quarter turn carries the building's own z axis onto the world's x axis.
    auto turned = place(&withDoor, 20.0f, 30.0f, doorHalfPi);
    turned->updateDoorPoint();
    doorExpectPoint(turned->doorPoint, 22.5f, 30.0f);
}

TEST_F(BuildingDoorTest, aDoorInTheWaterMovesAshoreWithinItsSearchSquareOrStays) {
    withDoor.doorOffset = D3DXVECTOR2(0.0f, 2.4f);
    auto nearShore = place(&withDoor, 37.0f, 20.5f, doorHalfPi);
    nearShore->updateDoorPoint();
    // The land ends at x = 39; the node's point lies 0.05 inside it.
    doorExpectPoint(nearShore->doorPoint, 38.95f, 20.5f);

    withDoor.doorOffset = D3DXVECTOR2(0.0f, 3.0f);
    auto farOut = place(&withDoor, 37.0f, 30.0f, doorHalfPi);
    farOut->updateDoorPoint();
    doorExpectPoint(farOut->doorPoint, 40.0f, 30.0f);
}

TEST_F(BuildingDoorTest, aSnappedPivotMovesAshoreWithinItsSearchSquareOrIsNotAdded) {
    struct Case {
        D3DXVECTOR3 at;
        bool snap, added;
        D3DXVECTOR3 to;
    };
    auto shed = place(&noDoor, 20.0f, 20.0f);
    // The land ends at x = 39; a moved pivot keeps its height.
    for (const Case& c :
         {Case{D3DXVECTOR3(20.0f, 2.0f, 20.0f), true, true, D3DXVECTOR3(20.0f, 2.0f, 20.0f)},
          Case{D3DXVECTOR3(39.4f, 2.0f, 20.5f), true, true, D3DXVECTOR3(38.95f, 2.0f, 20.5f)},
          Case{D3DXVECTOR3(40.0f, 2.0f, 30.0f), true, false, D3DXVECTOR3(40.0f, 2.0f, 30.0f)},
          Case{D3DXVECTOR3(40.0f, 2.0f, 30.0f), false, true, D3DXVECTOR3(40.0f, 2.0f, 30.0f)}}) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.z << " snap " << c.snap);
        const size_t before = shed->pivots.size();
        const Pivot pivot = shed->addPivot("Work_1", c.at, D3DXVECTOR3(0.0f, 0.0f, 1.0f), c.snap);
        EXPECT_TRUE(pivot.isValid());
        EXPECT_NEAR(pivot.position.x, c.to.x, 1e-4f);
        EXPECT_EQ(pivot.position.y, c.to.y);
        EXPECT_NEAR(pivot.position.z, c.to.z, 1e-4f);
        ASSERT_EQ(shed->pivots.size(), before + (c.added ? 1 : 0));
        if (c.added)
            EXPECT_EQ(shed->pivots.back()->position, pivot.position);
    }
}

TEST_F(BuildingDoorTest, withoutADoorTheDoorPointIsLeftAsItWas) {
    auto shed = place(&noDoor, 20.0f, 20.0f);
    shed->doorPoint = D3DXVECTOR3(1.0f, 0.0f, 2.0f);
    shed->updateDoorPoint();
    doorExpectPoint(shed->doorPoint, 1.0f, 2.0f);
    EXPECT_FALSE(shed->haveDoor());
}

// What the state rules choose, with the door, the materials point and the outline point all
// different: the door at (20, 22.5), the materials at (15, 15), the outline east of the
// building at (22, 20) for a walker at (25, 20).
TEST_F(BuildingDoorTest, theStateAndFlagsChooseTheTarget) {
    enum Target { Door, Materials, Outline };
    const struct Case {
        const char* name;
        unsigned int state;
        uint32_t flags;
        bool stored;
        bool door;
        bool group;
        bool ignoreGroup;
        Target target;
    } cases[] = {
        {"built with a door", 4, 0, false, true, true, false, Door},
        {"built without a door", 4, 0, false, false, true, false, Outline},
        {"demolition ordered, goods inside", 6, DEMOLISH_ORDERED, true, true, true, false, Door},
        {"demolition ordered, no door", 6, DEMOLISH_ORDERED, true, false, true, false, Outline},
        {"demolition of a site, goods inside", 6, 0, true, true, true, false, Materials},
        {"demolition, storage empty", 6, DEMOLISH_ORDERED, false, true, true, false, Outline},
        {"placed", 1, 0, false, true, true, false, Materials},
        {"placed, piles ignored", 1, 0, false, true, true, true, Outline},
        {"placed, no piles", 1, 0, false, true, false, false, Outline},
        {"construction before the resources", 3, 0, false, true, true, false, Materials},
        {"construction with the resources in", 3, COMPLETE, false, true, true, false, Outline},
        {"upgrade", 3, COMPLETE | UPGRADING, false, true, true, false, Materials},
        {"reverting upgrade", 3, COMPLETE | REVERTING, false, true, true, false, Materials},
        {"ruin", 10, 0, false, true, true, false, Outline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildingConfig config = c.door ? withDoor : noDoor;
        config.materialGroupPosIgnore = c.ignoreGroup;
        auto building = place(&config, 20.0f, 20.0f);
        building->updateDoorPoint();
        building->materialsPoint = D3DXVECTOR3(15.0f, 0.0f, 15.0f);
        if (c.group)
            giveMaterialsGroup(*building);
        building->setState(c.state);
        if (c.flags)
            building->setFlag(c.flags);
        if (c.stored)
            building->setResourceCount("logs", 3);
        D3DXVECTOR3 out(-1.0f, -1.0f, -1.0f);
        ASSERT_TRUE(building->getDoorPosition(D3DXVECTOR2(25.0f, 20.0f), out));
        switch (c.target) {
        case Door: doorExpectPoint(out, 20.0f, 22.5f); break;
        case Materials: doorExpectPoint(out, 15.0f, 15.0f); break;
        case Outline: doorExpectPoint(out, 22.0f, 20.0f); break;
        }
        building->materialsGroup = nullptr;
    }
}

TEST_F(BuildingDoorTest, aRoadIsAlwaysItsOwnPosition) {
    BuildingConfig road = doorConfig("Road", Road, 1, 1);
    auto lane = place(&road, 12.5f, 7.5f);
    for (unsigned int state : {1u, 3u, 4u, 6u}) {
        lane->setState(state);
        D3DXVECTOR3 out;
        ASSERT_TRUE(lane->getDoorPosition(D3DXVECTOR2(30.0f, 30.0f), out));
        EXPECT_EQ(out, lane->getPos3D());
        EXPECT_EQ(out.x, 12.5f);
        EXPECT_EQ(out.z, 7.5f);
    }
}

TEST_F(BuildingDoorTest, onEqualDistancesTheEarlierSideGivesTheOutlinePoint) {
    auto shed = place(&noDoor, 20.0f, 20.0f);
    shed->setState(4);
    D3DXVECTOR3 out;
    // From the centre all four sides lie 2 away: pt1-pt2, the side at x = 18, comes first.
    ASSERT_TRUE(shed->getDoorPosition(D3DXVECTOR2(20.0f, 20.0f), out));
    doorExpectPoint(out, 18.0f, 20.0f);
    // North of the building the side pt2-pt4 is nearest.
    ASSERT_TRUE(shed->getDoorPosition(D3DXVECTOR2(21.0f, 26.0f), out));
    doorExpectPoint(out, 21.0f, 22.0f);
}

TEST_F(BuildingDoorTest, theOutlineFallbackTakesOnlyANodeNearerThan3) {
    // A building standing in the water: its east side at x = 42, the land ending at x = 39.
    auto nearLand = place(&noDoor, 41.9f, 20.5f);
    nearLand->setState(4);
    D3DXVECTOR3 out(-1.0f, -1.0f, -1.0f);
    // The outline point (39.9, 20.5) finds the land node's point (38.95, 20.5), 0.95 away.
    ASSERT_TRUE(nearLand->getDoorPosition(D3DXVECTOR2(30.0f, 20.5f), out));
    doorExpectPoint(out, 38.95f, 20.5f);

    const struct {
        float x;
        bool found;
    } cases[] = {{43.9f, true}, {44.1f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        // The west side at x - 2: the land's point 0.05 inside lies 2.95 + (x - 43.9) away.
        auto building = place(&noDoor, c.x, 30.5f);
        building->setState(4);
        D3DXVECTOR3 target(-1.0f, -1.0f, -1.0f);
        EXPECT_EQ(building->getDoorPosition(D3DXVECTOR2(30.0f, 30.5f), target), c.found);
        if (c.found) {
            EXPECT_NEAR(target.x, 38.95f, 1e-4f);
        }
        if (!c.found) {
            EXPECT_EQ(target, D3DXVECTOR3(-1.0f, -1.0f, -1.0f));
        }
    }
}

TEST_F(BuildingDoorTest, theScriptsTargetStartsFromTheBuildingItselfAndFallsBackToIt) {
    auto shed = place(&noDoor, 20.0f, 20.0f);
    shed->setState(4);
    // From its own centre: the first side.
    doorExpectPoint(shed->getDoorPositionFor(nullptr), 18.0f, 20.0f);
    auto east = walker(30.0f, 20.0f);
    ASSERT_TRUE(east);
    doorExpectPoint(shed->getDoorPositionFor(east.get()), 22.0f, 20.0f);
    // Deep in the water nothing is near: the building's ground position.
    auto drowned = place(&noDoor, 55.0f, 40.0f);
    drowned->setState(4);
    doorExpectPoint(drowned->getDoorPositionFor(nullptr), 55.0f, 40.0f);
}

TEST_F(BuildingDoorTest, scriptsAskForTheTargetWithOrWithoutAWalker) {
    auto shed = place(&noDoor, 20.0f, 20.0f);
    shed->setState(4);
    const char* script = R"(
        local door = shed:getDoorPosition()
        assert(door.x == 18 and door.y == 0 and door.z == 20, 'from the building')
        assert(shed:canReach(nil) == false, 'no walker')
        assert(not shed:haveDoor(), 'no door')
    )";
    EXPECT_EQ(doorRunScript(*shed, "shed", script), "");
}

TEST_F(BuildingDoorTest, aWalkerReachesTheDoorOnlyFromItsIsland) {
    // A second land west of the water, cut off from the first: x from 48 on.
    doorMakeLand(64, [](int x, int) { return x < 30 || x > 44; });
    auto hut = place(&withDoor, 20.0f, 20.0f);
    hut->setState(4);
    hut->updateDoorPoint();
    auto home = walker(5.0f, 5.0f);
    auto stranger = walker(55.0f, 5.0f);
    ASSERT_TRUE(home && stranger);
    EXPECT_NE(doorIslandAt(5.0f, 5.0f), doorIslandAt(55.0f, 5.0f));
    EXPECT_TRUE(hut->canReach(home.get()));
    EXPECT_FALSE(hut->canReach(stranger.get()));
    EXPECT_FALSE(hut->canReach(nullptr));

    // A walker's way ends at the door.
    D3DXVECTOR3 door;
    ASSERT_TRUE(hut->getDoorPosition(home->getPos(), door));
    std::vector<D3DXVECTOR2> way;
    ASSERT_TRUE(GameMap::getInstance()->getQuadTree()->getWay(home->getPos(), D3DXVECTOR2(door.x, door.z), way));
    ASSERT_FALSE(way.empty());
    const auto atDoor = [&](const D3DXVECTOR2& p) {
        return std::fabs(p.x - door.x) < 1e-3f && std::fabs(p.y - door.z) < 1e-3f;
    };
    EXPECT_TRUE(atDoor(way.front()) || atDoor(way.back()));
}

TEST_F(BuildingDoorTest, aDemolitionWithAnEmptyStorageIsReachedAtTheOutline) {
    auto hut = place(&withDoor, 20.0f, 20.0f);
    hut->updateDoorPoint();
    // A door point in the water would be unreachable; the outline is not.
    hut->doorPoint = D3DXVECTOR3(50.0f, 0.0f, 50.0f);
    hut->setState(6);
    hut->setFlag(DEMOLISH_ORDERED);
    auto near = walker(10.0f, 20.0f);
    ASSERT_TRUE(near);
    EXPECT_TRUE(hut->canReach(near.get()));
    hut->setResourceCount("logs", 2);
    EXPECT_FALSE(hut->canReach(near.get()));
}

} // namespace
