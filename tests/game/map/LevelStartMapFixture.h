// A test of levels made on the prepared start map (testsupport::useLevelStartMap): afterwards
// the C runtime's generator, the bird flocks and the start settings are as before the test.
#pragma once

#include "tests/game/map/ResourceMapTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/NewGameTestSupport.h"

#include <game/buildings/Building.h>
#include <game/config/GameInfo.h>
#include <game/config/StartGameInfo.h>
#include <game/world/Game.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace QNL::restest {

class LevelStartMapTest : public ResourceMapTest {
protected:
    LevelStartMapTest() { testsupport::useLevelStartMap(); }
    ~LevelStartMapTest() override {
        std::srand(1);
        testsupport::releaseBirdFlocks();
        Game::instance().getGameInfo().setStartGameInfo(StartGameInfo());
    }

    // Places a house site, plays at most ten game minutes until it is built and expects it built
    // from the barn's stock, 20 logs and 5 stone; a failure names the citizens as described.
    static std::shared_ptr<Building> buildHouseFromTheBarn(const std::function<std::string()>& citizens) {
        const std::shared_ptr<Building> barn = testsupport::findBuilding("Barn");
        EXPECT_NE(barn, nullptr);
        if (!barn)
            return nullptr;
        const uint32_t logs = barn->getResourceCount("logs"), stone = barn->getResourceCount("stone");
        const std::shared_ptr<Building> house = testsupport::placeHouseSite();
        EXPECT_NE(house, nullptr);
        if (!house)
            return nullptr;
        testsupport::playMildWeather(1200, [&house](int) { return house->getState() == BUILDING_BUILT; });
        EXPECT_EQ(house->getState(), BUILDING_BUILT)
            << "site logs " << house->getResourceCount("logs") << " stone " << house->getResourceCount("stone")
            << "; citizens " << citizens();
        EXPECT_EQ(barn->getResourceCount("logs"), logs - 20);
        EXPECT_EQ(barn->getResourceCount("stone"), stone - 5);
        return house;
    }
};

} // namespace QNL::restest
