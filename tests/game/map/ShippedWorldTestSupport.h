// A live world over the shipped building and citizen scripts on a flat, open land of 64
// cells, in a quiet season (no disasters). The shipped classes plan and take orders on every
// worker at once, each on its own script thread state, as in the game.
#pragma once

#include "tests/game/world/LiveWorldTestSupport.h"

#include <engine/jobs/TaskManager.h>
#include <game/world/StatusIcons.h>

#include <memory>
#include <vector>

namespace QNL::livetest {

class ShippedWorldTest : public LiveWorldTest {
protected:
    static void SetUpTestSuite() { luaThreadStates = TaskManager::getInstance()->workerCount + 1; }
    static void TearDownTestSuite() { luaThreadStates = 1; }

    explicit ShippedWorldTest(float ground) {
        initBuildingStatusIcons();
        initCitizenIcons();
        test::useShippedBuildingScripts();
        runScript("require 'scripts/buildings' require 'scripts/citizens'");
        StartGameInfo& start = Game::instance().getGameInfo().startGameInfo;
        savedDisasters = start.disastersModeActive;
        start.disastersModeActive = false;
        testsupport::setLandHeights(64, std::vector<float>(64 * 64, ground));
        testsupport::buildOpenNavigation();
    }

    ~ShippedWorldTest() override {
        if (GameMap::hasInstance()) {
            for (const std::shared_ptr<Human>& citizen : GameMap::getInstance()->getCitizens())
                citizen->releaseIcons();
            for (const std::shared_ptr<Building>& building : GameMap::getInstance()->getBuildings())
                building->releaseIcons();
        }
        releaseWorld();
        Game::instance().getGameInfo().startGameInfo.disastersModeActive = savedDisasters;
    }

private:
    bool savedDisasters = true;
};

} // namespace QNL::livetest
