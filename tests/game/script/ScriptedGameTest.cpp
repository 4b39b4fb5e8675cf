// A level script written against the game, clock, information and camera bindings drives a
// small settlement of the shipped kinds: it places and finishes buildings, reads the calendar
// and the stored amounts, and moves the camera; the native game sees every step.
#include "tests/game/map/ShippedWorldTestSupport.h"

#include <game/config/GameInfo.h>
#include <game/input/CameraBase.h>
#include <game/world/GameTime.h>

#include <gtest/gtest.h>

#include <memory>

using namespace QNL;
using namespace QNL::livetest;

namespace scriptedgametest {

const char* const levelScript = R"(
    function startLevel()
        local game, map, clock = getGame(), getGameMap(), getGameTime()
        local info = game:getGameInfo()
        house = map:createBuilding('House', 20.5, 20.5, 0, 0, 0, nil, nil)
        barn = map:createBuilding('Barn', 30.5, 30.5, 0, 0, 0, nil, nil)
        house:instantlyBuild()
        barn:instantlyBuild()
        clock:setSpeedStage(3)
        info:addStoredResource('planks', 4)
        info:setCategoryLimit('probe_limit', 7)
        local cameras = game:getCameraManager()
        cameras:setCameraTransformIgnore(CAMERA_IGNORE_ROTATE)
        cameras:moveCameraTo(D3DXVECTOR2(25, 26))
    end
    function calendar()
        local game, clock = getGame(), getGameTime()
        return table.concat({clock:getCurrentDay(), game:getSeason(), game:getSeasonDay(), game:getSeasonName(),
                             string.format('%.3f', clock:getDayTime())}, '|')
    end
    function statistics()
        local info = getGame():getGameInfo()
        local count = 0
        for _, b in ipairs(getGameMap():getBuildings()) do count = count + 1 end
        return table.concat({count, house:getName(), tostring(house:isBuildNow()), info:getResourcesStored().planks,
                             info:getResourcesLimits().probe_limit}, '|')
    end
    function cameraAt()
        local p = getGame():getCameraManager():getCamera():getPos()
        return p.x .. ',' .. p.z
    end
)";

class ScriptedGameTest : public ShippedWorldTest {
protected:
    ScriptedGameTest()
        : ShippedWorldTest(2.5f), savedInfo(std::make_unique<GameInfo>(Game::instance().gameInfo)),
          savedStage(GameTime::getInstance()->speedStage) {
        CameraBase* camera = Game::instance().cameraManager.getCamera();
        if (camera)
            savedCamera = camera->getPos();
        savedIgnore = Game::instance().cameraManager.ignoreFlags;
    }
    ~ScriptedGameTest() override {
        runScript("house, barn = nil, nil");
        if (CameraBase* camera = Game::instance().cameraManager.getCamera())
            camera->setPos(savedCamera);
        Game::instance().cameraManager.ignoreFlags = savedIgnore;
        GameTime::getInstance()->speedStage = savedStage;
        const bool disasters = Game::instance().gameInfo.startGameInfo.disastersModeActive;
        Game::instance().gameInfo = *savedInfo;
        Game::instance().gameInfo.startGameInfo.disastersModeActive = disasters;
    }

    std::unique_ptr<GameInfo> savedInfo;
    int32_t savedStage;
    D3DXVECTOR3 savedCamera{0.0f, 0.0f, 0.0f};
    uint32_t savedIgnore = 0;
};

} // namespace scriptedgametest

using scriptedgametest::ScriptedGameTest;

TEST_F(ScriptedGameTest, ALevelScriptBuildsReadsTheCalendarAndStatisticsAndMovesTheCamera) {
    ASSERT_NE(Game::instance().cameraManager.getCamera(), nullptr);
    runScript(scriptedgametest::levelScript);
    GameTime::getInstance()->time = GameTime::newLevelTime;
    runScript("startLevel()");

    GameMap& map = *GameMap::getInstance();
    ASSERT_EQ(map.getBuildings().size(), 2u);
    for (const auto& building : map.getBuildings())
        EXPECT_FALSE(building->isBuildNow()) << building->getName();
    EXPECT_EQ(GameTime::getInstance()->speedStage, 3);
    EXPECT_EQ(Game::instance().gameInfo.getResourceStored("planks"), 4);
    EXPECT_TRUE(Game::instance().cameraManager.isCameraTransformIgnore(CAMERA_IGNORE_ROTATE));
    const D3DXVECTOR3 camera = Game::instance().cameraManager.getCamera()->getPos();
    EXPECT_EQ(camera.x, 25.0f);
    EXPECT_EQ(camera.z, 26.0f);

    EXPECT_EQ(test::scriptResultText("return statistics()"), "2|House|false|4|7");
    EXPECT_EQ(test::scriptResultText("return cameraAt()"), "25,26");
    // The calendar as the clock runs: a new level's time, then a day and then a season later.
    const GameTime& clock = *GameTime::getInstance();
    const uint64_t steps[] = {0, GameTime::dayMs, GameTime::seasonMs};
    for (const uint64_t step : steps) {
        GameTime::getInstance()->time += step;
        SCOPED_TRACE(clock.time);
        const std::string expected = std::to_string(clock.getCurrentDay()) + "|" + std::to_string(clock.getSeasonIndex()) +
                                     "|" + std::to_string(clock.getDayInSeason()) + "|" + clock.getSeasonName() + "|0.125";
        EXPECT_EQ(test::scriptResultText("return calendar()"), expected);
    }
    EXPECT_EQ(test::scriptResultText("return calendar()").substr(0, 5), "8|1|3");
}
