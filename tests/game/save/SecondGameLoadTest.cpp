// A save loaded after the level it was saved from was played on: the load finds nothing of what
// the played level left, only what the save holds.
#include "tests/game/map/SecondLevelSupport.h"
#include "tests/game/save/LevelLoadTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"

#include <game/save/AsyncSave.h>
#include <game/save/SaveFileHeader.h>
#include <game/world/GameTime.h>

#include <cstdlib>

using namespace QNL;
using namespace QNL::restest;

namespace levelloadsavetest {

class SecondGameLoadTest : public SecondLevelTest {
protected:
    SaveFolder folder;
};

TEST_F(SecondGameLoadTest, ASaveLoadedAfterItsLevelWasPlayedOnFindsNothingOfThePlay) {
    linkWriter();
    std::srand(7);
    ASSERT_TRUE(testsupport::createLevelServed());
    const Made first = made();
    {
        AsyncSave job("second_game");
        ASSERT_TRUE(job.succeeded());
        job.execute();
        ASSERT_TRUE(job.succeeded());
    }
    leaveEverythingBehind();

    // The load's first disaster checks read the weather: a mild one of the test's own.
    GameTime::getInstance()->scriptWeather = true;
    GameTime::getInstance()->scriptTemperature = 20.0f;
    SaveFileHeader header{};
    header.init();
    ASSERT_TRUE(loadServed(L"save//second_game.lvl", &header));
    const Made loaded = made();
    EXPECT_EQ(loaded.statics, first.statics);
    EXPECT_EQ(loaded.bigResources, first.bigResources);
    EXPECT_EQ(loaded.smallResources, first.smallResources);
    // New objects continue after the loaded ones, not after the ids the play had reached.
    EXPECT_GE(loaded.masterUid, first.masterUid);
    EXPECT_LT(loaded.masterUid, leftMasterUid);
    expectNothingLeftBehind(true);
}

} // namespace levelloadsavetest
