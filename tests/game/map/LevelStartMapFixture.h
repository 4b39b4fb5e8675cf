// A test of levels made on the prepared start map (testsupport::useLevelStartMap): afterwards
// the C runtime's generator, the bird flocks and the start settings are as before the test.
#pragma once

#include "tests/game/map/ResourceMapTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/NewGameTestSupport.h"

#include <game/config/GameInfo.h>
#include <game/config/StartGameInfo.h>
#include <game/world/Game.h>

#include <cstdlib>

namespace QNL::restest {

class LevelStartMapTest : public ResourceMapTest {
protected:
    LevelStartMapTest() { testsupport::useLevelStartMap(); }
    ~LevelStartMapTest() override {
        std::srand(1);
        testsupport::releaseBirdFlocks();
        Game::instance().getGameInfo().setStartGameInfo(StartGameInfo());
    }
};

} // namespace QNL::restest
