// Walking on roads through the map's steps: two citizens walk the same 30 m, one along a
// finished road of each kind and one beside it on open ground, and the one on the road
// arrives in fewer steps by the road kind's speed factor of the game's parameters.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/MapStepSupport.h"

#include <Navigation/PathfindingA.h>

#include <memory>
#include <string>

using namespace QNL;
using namespace QNL::livetest;

namespace {

constexpr uint64_t roadStepMs = 100;
constexpr float roadWalkFrom = 10.5f, roadWalkTo = 40.5f;

class RoadWalkTest : public LiveWorldTest {
protected:
    static GameMap& map() { return *GameMap::getInstance(); }

    // Row y walled in on both sides from x0 to x1, so that every way along it stays on it.
    static void corridor(int32_t x0, int32_t x1, int32_t y) {
        testsupport::setNavigationRect(x0 - 1, y - 1, x1 + 1, y - 1, false);
        testsupport::setNavigationRect(x0 - 1, y + 1, x1 + 1, y + 1, false);
    }

    // A citizen at the west end of row y, on the map and sent to its east end.
    std::shared_ptr<Human> walkerOn(int32_t y) {
        std::shared_ptr<Human> citizen = makeCitizen(nullptr, roadWalkFrom, static_cast<float>(y) + 0.5f);
        citizen->setSatiety(citizen->getSatietyMax());
        map().insertHuman(citizen);
        citizen->addTaskWalkTo(D3DXVECTOR3(roadWalkTo, 0.0f, static_cast<float>(y) + 0.5f), "", 0.5f, 1.0f);
        return citizen;
    }
};

TEST_F(RoadWalkTest, aCitizenWalksAFinishedRoadFasterByItsKindsFactor) {
    struct Case {
        const char* road;
        const char* factor;
        uint8_t cellType;
    };
    const Case cases[] = {{"Road", "roadIncreaseSpeed", PathfindingA::cellRoad},
                          {"Stone_road", "roadStoneIncreaseSpeed", PathfindingA::cellStoneRoad}};
    int32_t row = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        const float factor = params().getFloat(c.factor);
        ASSERT_GT(factor, 1.0f) << "the shipped game parameters make roads faster";
        const int32_t roadRow = row, openRow = row + 4;
        row += 8;
        corridor(9, 41, roadRow);
        corridor(9, 41, openRow);
        map().createRoad(c.road, 9, roadRow, 41, roadRow);
        for (int32_t x = 9; x <= 41; ++x)
            ASSERT_EQ(map().getCellType(x, roadRow), c.cellType) << x;
        testsupport::runMapStep(roadStepMs);

        const std::shared_ptr<Human> onRoad = walkerOn(roadRow);
        const std::shared_ptr<Human> offRoad = walkerOn(openRow);
        // The step in which each walk ends and where it ends (afterwards the idle citizen may
        // wander off).
        int roadSteps = 0, openSteps = 0;
        float roadEnd = 0.0f, openEnd = 0.0f;
        for (int step = 1; step <= 1200 && (roadSteps == 0 || openSteps == 0); ++step) {
            testsupport::runMapStep(roadStepMs);
            if (roadSteps == 0 && onRoad->getTasksCount() == 0) {
                roadSteps = step;
                roadEnd = onRoad->getPos().x;
            }
            if (openSteps == 0 && offRoad->getTasksCount() == 0) {
                openSteps = step;
                openEnd = offRoad->getPos().x;
            }
            if (step == 50) {
                EXPECT_EQ(onRoad->getCellType(), c.cellType);
                EXPECT_EQ(offRoad->getCellType(), PathfindingA::cellFree);
                EXPECT_FLOAT_EQ(onRoad->getSpeedWalk(), offRoad->getSpeedWalk() * factor);
            }
        }
        ASSERT_NE(roadSteps, 0) << "still on the road at " << onRoad->getPos().x;
        ASSERT_NE(openSteps, 0) << "still walking at " << offRoad->getPos().x;
        EXPECT_NEAR(roadEnd, roadWalkTo, 1.0f);
        EXPECT_NEAR(openEnd, roadWalkTo, 1.0f);
        // The way's start and end take about the same few steps on both.
        const float ratio = static_cast<float>(openSteps) / static_cast<float>(roadSteps);
        EXPECT_NEAR(ratio, factor, 0.08f * factor) << openSteps << " steps beside the road, " << roadSteps << " on it";
    }
}

} // namespace
