// The steps of a new level's creation that run scripts or read the new-game settings: what a
// script does meanwhile, and extreme settings.
#include "tests/game/map/LevelStartMapFixture.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/NewGameTestSupport.h"

#include <game/buildings/Building.h>
#include <game/config/BuildingConfig.h>
#include <game/config/GameInfo.h>
#include <game/config/StartGameInfo.h>
#include <game/script/GameLuaMachine.h>
#include <game/world/Game.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace QNL;
using namespace QNL::restest;

namespace {

class LevelCreationStepsTest : public LevelStartMapTest {
protected:
    static size_t countOf(const std::string& name) {
        size_t count = 0;
        for (const auto& building : GameMap::getInstance()->getBuildings())
            if (building->getConfig() && building->getConfig()->name == name)
                ++count;
        return count;
    }
};

} // namespace

// After the level director, the level's buildings run their animation, first timeout and pivot
// scripts while the list is walked: buildings and roads a script places then join the lists
// after the walk.
TEST_F(LevelCreationStepsTest, BuildingsAScriptPlacesWhileTheListIsWalkedJoinItAfterwards) {
    test::useShippedBuildingScripts();
    std::ofstream("scripts/main.lua", std::ios::binary | std::ios::app)
        << "\nrequire 'scripts/buildings'\nrequire 'scripts/citizens'\nrequire 'scripts/level'\n"
           "local perform = LevelDirector.perform\n"
           "function LevelDirector:perform(data) perform(self, data) directed = true end\n";
    for (const char* callback : {"onAnimation", "onTimeout", "onPivotsGeneration"}) {
        std::ofstream("scripts/main.lua", std::ios::binary | std::ios::app)
            << "\nplacedWells, placedRoads, placing = 0, 0, false\n"
               "Well.onAnimation, Well.onTimeout, Well.onPivotsGeneration = nil, nil, nil\n"
               "Well."
            << callback
            << " = function(self)\n"
               "  if not directed or placing then return end\n"
               "  placing = true\n"
               "  local map, start = getGameMap(), getGameMap():getStartPoint()\n"
               "  for i = 1, math.min(10, 40 - placedWells) do\n"
               "    placedWells = placedWells + 1\n"
               "    map:addConstructedBuilding('Well', start.x + 10, start.y + 10, 0, 0, 0)\n"
               "  end\n"
               "  while placedRoads < 20 do\n"
               "    placedRoads = placedRoads + 1\n"
               "    map:addConstructedBuilding('Road', start.x - 10, start.y + placedRoads, 0, 1, 1)\n"
               "  end\n"
               "  placing = false\n"
               "end\n";
        Game::instance().getGameInfo().setTransferData(
            "{ settlement = { buildings = { { name = 'Well', dx = 0, dy = 6, angle = 0 } }, citizens = 0 } }");
        const bool created = testsupport::createLevelServed();
        Game::instance().getGameInfo().setTransferData("");
        ASSERT_TRUE(created) << callback;
        runScript("probeWells = tostring(placedWells)");
        EXPECT_EQ(std::to_string(countOf("Well")),
                  std::to_string(1 + std::stoi(GameLuaMachine::getInstance()->getGlobalString("probeWells"))))
            << callback;
        EXPECT_EQ(GameMap::getInstance()->getRoads().size(), 20u) << callback;
        EXPECT_EQ(GameMap::getInstance()->heldPlacementCount(), 0u) << callback;
    }
}
