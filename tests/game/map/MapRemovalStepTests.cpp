// The removal step over the shipped building kinds when an object is queued more than once: an
// upgraded building queued again finds its successor under its UID.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/map/GameMap.h>
#include <game/world/GameStatistics.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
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

} // namespace
