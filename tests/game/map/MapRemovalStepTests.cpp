// The removal step over the shipped building kinds: an upgraded building queued again finds its
// successor under its UID, and a road object that leaves before it is built frees its cell.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/map/GameMap.h>
#include <game/render/Landscape.h>
#include <game/world/GameStatistics.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

constexpr float removalGround = 2.5f;

class MapRemovalStepTest : public LiveWorldTest {
protected:
    MapRemovalStepTest() {
        test::useShippedBuildingScripts();
        runScript("require 'scripts/buildings' require 'scripts/citizens'");
        testsupport::setLandHeights(64, std::vector<float>(64 * 64, removalGround));
        testsupport::buildOpenNavigation();
    }

    static GameMap& map() { return *GameMap::getInstance(); }

    static bool queuedForConstruction(uint32_t uid) {
        const std::deque<uint32_t> queue = map().getConstructionQueue();
        return std::find(queue.begin(), queue.end(), uid) != queue.end();
    }
};

TEST_F(MapRemovalStepTest, anUpgradedBuildingQueuedAgainLeavesItsSuccessorsOrderStatisticsAndCells) {
    // Queued twice in one step (a script's removal beside the finished upgrade), or once more
    // in the next step by a holder of the old building.
    for (const bool sameStep : {true, false}) {
        std::shared_ptr<Building> house =
            map().createBuilding("House", D3DXVECTOR2(24.5f, 24.5f), 0.0f, 1, 1);
        ASSERT_TRUE(house);
        house->instantlyBuild();
        const ObjectUID uid = house->getUID();
        house->setFlag(UPGRADING);
        map().queueBuildingRemoval(house);
        if (sameStep)
            map().queueBuildingRemoval(house);
        map().realRemoveBuildings();
        const std::shared_ptr<Building> successor = map().findBuilding(uid);
        ASSERT_TRUE(successor && successor != house) << sameStep;
        GameStatistics::getInstance()->recordStock(uid, 1, 1, 5);
        if (!sameStep)
            map().queueBuildingRemoval(house);
        map().realRemoveBuildings();

        EXPECT_TRUE(queuedForConstruction(uid)) << sameStep << ": builders still come for the successor";
        EXPECT_EQ(GameStatistics::getInstance()->getRecords(uid, 1).size(), 1u) << sameStep;
        EXPECT_EQ(map().getCellType(successor->area.x0, successor->area.y0), PathfindingA::cellBuilding)
            << sameStep;
        EXPECT_EQ(map().findBuilding(uid), successor) << sameStep;

        map().queueBuildingRemoval(successor);
        map().realRemoveBuildings();
        GameStatistics::getInstance()->removeObject(uid);
    }
}

TEST_F(MapRemovalStepTest, aRoadObjectLeavingBeforeItIsBuiltFreesItsCellAndGetsNoBuiltKind) {
    // A script's removal of a planned road and its demolition, on either kind.
    const char* removal = "getGameMap():removeBuildingOnUpdate(getGameMap():findRoad(X, 20))";
    const char* demolition = "getGameMap():findRoad(X, 20):startDestroy()";
    const struct {
        const char* name;
        uint8_t plannedKind;
        const char* call;
    } cases[] = {{"Road", 3, removal},
                 {"Stone_road", 4, removal},
                 {"Road", 3, demolition},
                 {"Stone_road", 4, demolition}};
    int32_t x = 10;
    for (const auto& c : cases) {
        ASSERT_TRUE(map().createBuilding(c.name, D3DXVECTOR2(x + 0.5f, 20.5f), 0.0f, 1, 1)) << c.name;
        ASSERT_EQ(map().getCellType(x, 20), PathfindingA::cellRoadInConstruction) << c.name;
        std::string call = c.call;
        call.replace(call.find('X'), 1, std::to_string(x));
        runScript(call);
        map().realRemoveBuildings();
        EXPECT_EQ(map().findRoad(x, 20), nullptr) << call;
        EXPECT_EQ(map().getCellType(x, 20), PathfindingA::cellFree) << call;
        EXPECT_EQ(map().getLandscape()->getRoadType(x, 20), c.plannedKind) << call << ": no built kind";
        map().updateAllRoadsTexture();
        EXPECT_EQ(map().getLandscape()->getRoadType(x, 20), 0) << call;
        x += 2;
    }
}

} // namespace
