// A new game through the game flow: the creation thread releases the map, starts the level's
// script session and makes the level while this thread serves its main-thread requests as
// the frame does; the thread ends in game with its last stage and leaves the first in-game
// frame's render queue made.
#include "game/app/Brackenmoor.h"
#include "game/config/GameConfig.h"
#include "game/config/StartGameInfo.h"
#include "game/frame/Coroutines.h"
#include "game/frame/EventSystem.h"
#include "game/frame/GameFlow.h"
#include "game/map/GameMap.h"
#include "game/script/GameLuaMachine.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"

#include "tests/game/script/GameLuaTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/ScenePrefabs.h"

#include <engine/core/Log.h>
#include <engine/scene/RenderQueuePool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace QNL;

namespace {

class LevelCreateThreadTest : public ::testing::Test {
protected:
    // Models for the prefabs of the shipped configuration that the creation scatters.
    testsupport::CodeMadePrefabs scenePrefabs;

    void SetUp() override {
        openLogFile();
        test::writeFile("scripts/main.lua", "");
        test::addShippedConfigToMainScript();
        testsupport::prepareLevelCreation();
        setGameState(GAME_STATE_MENU);
    }
    void TearDown() override {
        clearCoroutines();
        prepareGameStage = 0;
        Game::instance().getGameInfo().setStartGameInfo(StartGameInfo());
        EventSystem::destroyInstance();
        WindowManager::destroyInstance();
        GameMap::destroyInstance();
        GameLuaMachine::destroyInstance();
        GameConfig::destroyInstance();
        RenderQueuePool::destroyInstance();
        testsupport::releaseBirdFlocks();
        setGameState(GAME_STATE_MENU);
    }
    // A new game on a flat 64 land, its level thread started.
    static void startCreation() {
        StartGameInfo start;
        start.customMapPath = "create_thread.raw";
        testsupport::writeFlatMap(start.customMapPath, 64, 2.0f, start.customMapInfo);
        ASSERT_TRUE(startNewGame(start));
        dispatchGameFlow();
    }
};

TEST_F(LevelCreateThreadTest, aNewGameIsMadeOnItsThreadWithAFreshScriptSession) {
    ASSERT_NO_FATAL_FAILURE(startCreation());
    EXPECT_EQ(getGameState(), GAME_STATE_CREATING);
    ASSERT_TRUE(testsupport::serveLevelCreation([] { return levelThreadsRunning() == 0; }));
    EXPECT_EQ(getGameState(), GAME_STATE_GAME);
    EXPECT_EQ(prepareGameStage.load(), 5);
    EXPECT_EQ(GameMap::getInstance()->getLandSize(), 64);
    // The first in-game frame's render queue waits in the pool, made by the thread.
    ASSERT_TRUE(RenderQueuePool::hasInstance());
    EXPECT_EQ(RenderQueuePool::getInstance()->freeCount(), 1u);
    EXPECT_EQ(RenderQueuePool::getInstance()->usedCount(), 0u);
    ASSERT_TRUE(GameLuaMachine::hasInstance());
    EXPECT_EQ(GameLuaMachine::getInstance()->getGlobalString("SCENARIO_OPTIONS"), "{}");
    // The thread's line (logged after the start, so it may come after the thread's first
    // lines), and the creation's own lines around the session start, in order.
    const std::vector<std::string> lines = testsupport::logMessages();
    EXPECT_TRUE(testsupport::logContains("********** CREATING GAME LEVEL ********** id="));
    auto at = lines.begin();
    for (const char* step : {"START LEVEL CREATE (mem: ", "startNewGameSession done", "END CREATE LEVEL (mem: "}) {
        at = std::find_if(at, lines.end(), [step](const std::string& line) { return line.rfind(step, 0) == 0; });
        ASSERT_NE(at, lines.end()) << "missing or out of order: " << step;
        ++at;
    }
}

// Quitting on the loading screen: the shutdown waits for the creation, serving what the
// thread asks of the main thread, before it releases the map and the singletons.
TEST_F(LevelCreateThreadTest, theShutdownWaitsForALevelBeingCreated) {
    ASSERT_NO_FATAL_FAILURE(startCreation());
    // The thread waits for its script session's main-thread request, which nothing served yet.
    ASSERT_EQ(levelThreadsRunning(), 1);
    waitLevelThreads();
    EXPECT_EQ(levelThreadsRunning(), 0);
    EXPECT_EQ(getGameState(), GAME_STATE_GAME);
    EXPECT_EQ(prepareGameStage.load(), 5);
    EXPECT_TRUE(testsupport::logHas("waiting for level thread"));
    // The fixture's tear-down must not release the map under a thread the wait left running.
    ASSERT_TRUE(testsupport::serveLevelCreation([] { return levelThreadsRunning() == 0; }));
}

} // namespace
