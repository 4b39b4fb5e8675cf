// A new level after a played one in the same session: made as if it were the first, its
// ecosystem paced by its own land.
#include "tests/game/map/SecondLevelSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/NewGameTestSupport.h"

#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/config/GameInfo.h>
#include <game/config/StartGameInfo.h>
#include <game/frame/EventSystem.h>
#include <game/world/BaseObject.h>
#include <game/world/Ecosystem.h>
#include <game/world/Game.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::restest;

TEST_F(SecondLevelTest, ANewLevelAfterAPlayedOneStartsFromNothingOfIt) {
    std::srand(7);
    ASSERT_TRUE(testsupport::createLevelServed());
    const Made first = made();
    ASSERT_FALSE(first.statics.empty());
    leaveEverythingBehind();

    std::srand(7);
    ASSERT_TRUE(testsupport::createLevelServed());
    // The same land and seed make the same level: nothing of the first is added to it, and its
    // objects are numbered from 1 again.
    const Made second = made();
    EXPECT_EQ(second.statics, first.statics);
    EXPECT_EQ(second.bigResources, first.bigResources);
    EXPECT_EQ(second.smallResources, first.smallResources);
    EXPECT_EQ(second.masterUid, first.masterUid);
    EXPECT_EQ(second.userMaps, first.userMaps);
    expectNothingLeftBehind(false);
}

// A prepared map of another size than the level before it: the ecosystem's first countdowns
// are drawn within the periods of its own land, not of the land before it (64 cells a side,
// periods 256 times those of 1024; here 256 cells a side, 16 times).
TEST_F(SecondLevelTest, APreparedMapsFirstEcosystemCountdownsFollowItsOwnLand) {
    std::ofstream("scripts/main.lua", std::ios::binary | std::ios::app)
        << "\nconfig.ecosystemAnimalTimeout = 1000\nconfig.ecosystemPlantTimeout = 1000\n"
           "config.ecosystemDestroyTreeTimeout = 1000\nconfig.ecosystemCreateTreeTimeout = 1000\n";
    std::srand(7);
    ASSERT_TRUE(testsupport::createLevelServed());
    GameInfo& info = Game::instance().getGameInfo();
    ASSERT_FLOAT_EQ(info.getEcosystemTimeCoeficient(), 256.0f);

    std::vector<float> flat(256 * 256, 2.0f);
    std::ofstream("second_land.raw", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(flat.data()), static_cast<std::streamsize>(flat.size() * 4));
    info.startGameInfo.customMapPath = "second_land.raw";
    info.startGameInfo.customMapInfo.landingInfo.position = D3DXVECTOR2(128.0f, 128.0f);
    ASSERT_TRUE(testsupport::createLevelServed());
    EXPECT_EQ(map().getLandSize(), 256);
    EXPECT_FLOAT_EQ(info.getEcosystemTimeCoeficient(), 16.0f);
    const Ecosystem& ecosystem = map().ecosystem;
    const uint32_t period = Ecosystem::period(1000);
    EXPECT_EQ(period, 16000u);
    for (const uint32_t timer :
         {ecosystem.animalsTimer, ecosystem.plantsTimer, ecosystem.treesDestroyTimer, ecosystem.treesCreateTimer})
        EXPECT_LE(timer, period);
}

// The shipped settlement played until its first house is built and two game minutes more, then
// left for a new game of the same seed: the new game starts as the first one did, and plays on.
TEST_F(SecondLevelTest, APlayedSettlementLeavesNothingToTheNextNewGame) {
    testsupport::useShippedSettlement();
    // The level as its first frame finds it, the new citizens taken in.
    const auto look = [this] {
        map().addNewLiveObjects();
        std::vector<std::string> lines;
        for (const auto* list : {&map().getBuildings(), &map().getRoads()})
            for (const auto& building : *list)
                lines.push_back(std::to_string(building->getUID()) + " " + building->getName() + " " +
                                std::to_string(building->getPos().x) + "," + std::to_string(building->getPos().y) +
                                " state " + std::to_string(building->getState()));
        for (const auto& citizen : map().getCitizens())
            lines.push_back(std::to_string(citizen->getUID()) + " " + citizen->getName() + " " +
                            std::to_string(citizen->getPos().x) + "," + std::to_string(citizen->getPos().y));
        lines.push_back("resources " + std::to_string(map().bigResourceGrid->getResourceCount()) + " " +
                        std::to_string(map().smallResourceGrid->getResourceCount()) + " ids " +
                        std::to_string(getMasterUid()));
        return lines;
    };
    std::srand(3);
    ASSERT_TRUE(testsupport::createLevelServed());
    const std::vector<std::string> first = look();
    ASSERT_FALSE(map().getCitizens().empty());
    ASSERT_NE(buildHouseFromTheBarn([] { return std::string(); }), nullptr);
    testsupport::playMildWeather(240, [](int) { return false; });
    // Back to the menu and a new game: the frame drops the icons and the events of the old level.
    map().releaseObjectIcons();
    EventSystem::getInstance()->discardPending();

    std::srand(3);
    ASSERT_TRUE(testsupport::createLevelServed());
    EXPECT_EQ(look(), first);
    for (OneTimeNotifier<bool>* notice : {&map().getNotifierFood(), &map().getNotifierHeat(),
                                          &map().getNotifierTool(), &map().getNotifierBarn()})
        EXPECT_FALSE(notice->getState());
    testsupport::playMildWeather(60, [](int) { return false; });
    EXPECT_FALSE(map().getCitizens().empty());
}
