// The frame's grass job: the regrowth by the gathered game time, the citizens' trampling and
// when the frame starts the job.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/frame/FrameJobs.h>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class GrassTramplingTest : public LiveWorldTest {
protected:
    GrassTramplingTest() {
        // Layer 3 of the landscape's table grows grass.
        GameMap::getInstance()->setGroundLayer(0, 0, 63, 63, 3);
        GameMap::getInstance()->initGrassHeight();
    }

    int grassAt(int x, int y) { return GameMap::getInstance()->getGrassHeightMap()[static_cast<size_t>(x + y * 64)]; }
};

TEST_F(GrassTramplingTest, citizensLowerTheGrassOfTheirCellAndItsRightAndLowerNeighbours) {
    GameMap* map = GameMap::getInstance();
    map->insertHuman(makeCitizen(nullptr, 10.7f, 20.2f));
    map->insertHuman(makeCitizen(nullptr, 10.1f, 20.9f)); // the same cells again
    map->insertHuman(makeCitizen(nullptr, 63.5f, 63.5f)); // neighbours beyond the land
    HumanConfig visitor = walkerKind();
    visitor.isCitizen = false;
    map->insertHuman(makeCitizen(&visitor, 30.5f, 30.5f));
    trampGrassJob(1000); // a land below 256 cells regrows nothing
    EXPECT_EQ((std::vector<int>{grassAt(10, 20), grassAt(11, 20), grassAt(10, 21), grassAt(11, 21)}),
              (std::vector<int>{253, 253, 253, 253}));
    EXPECT_EQ(grassAt(9, 20), 255);
    EXPECT_EQ(grassAt(12, 21), 255);
    EXPECT_EQ(grassAt(63, 63), 254);
    EXPECT_EQ(grassAt(30, 30), 255); // strangers do not trample
    GameMap::getInstance()->clearGrassHeight(0, 0, 63, 63);
    trampGrassJob(1000);
    EXPECT_EQ(grassAt(10, 20), 0); // not below 0
}

TEST_F(GrassTramplingTest, theFrameStartsTheJobOnceMoreThan100MsAreGathered) {
    trampGrassMs = 0;
    startGrassTrampling(60);
    startGrassTrampling(40);
    EXPECT_TRUE(grassTramplingJobs.empty());
    EXPECT_EQ(trampGrassMs, 100u);
    startGrassTrampling(1);
    ASSERT_EQ(grassTramplingJobs.size(), 1u);
    EXPECT_EQ(trampGrassMs, 0u);
    waitGrassTrampling();
    EXPECT_TRUE(grassTramplingJobs.empty());
}

} // namespace
