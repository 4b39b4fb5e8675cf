// The frame's choice of the in-game phase: a level handed back after the frame's preparation
// looked at the state is drawn only from the next frame on, once it is prepared, and one handed
// back before it looked is prepared in that frame; a state that left the game and came back
// within the frame (a save) keeps the in-game phase.
#include "game/config/GameConfig.h"
#include "game/frame/EventSystem.h"
#include "game/frame/GameFlow.h"
#include "game/map/GameMap.h"
#include "game/script/GameLuaMachine.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"

#include "plat/testing/copies.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/InGameFrameSupport.h"
#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>
#include <engine/gui/GUIManager.h>

#include <CEGUI/Window.h>
#include <gtest/gtest.h>
#include <lua.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

using namespace QNL;

namespace {

class InGamePhaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        openLogFile();
        // The preparation runs the map script's "onCreateLevel".
        testsupport::defineMapFrameCallbacks();
    }
    void TearDown() override {
        setGameState(GAME_STATE_MENU);
        prepareToGameStart();
        testsupport::releaseMapFrameCallbacks();
    }
};

TEST_F(InGamePhaseTest, aLevelHandedBackAfterThePreparationLookedIsDrawnOnlyOnceItIsPrepared) {
    setGameState(GAME_STATE_CREATING);
    prepareToGameStart();
    EXPECT_FALSE(inGamePhaseDue());
    // The creation thread's signal lands between the preparation and the hand-off.
    setGameState(GAME_STATE_GAME);
    EXPECT_FALSE(inGamePhaseDue()) << "no world frame before the level is prepared";
    const int prepared = gameStartPreparationCount();
    prepareToGameStart();
    EXPECT_EQ(gameStartPreparationCount(), prepared + 1);
    EXPECT_TRUE(inGamePhaseDue());
    // Later frames of the game, a save's 7 to 8 to 2 within one frame included.
    prepareToGameStart();
    EXPECT_TRUE(inGamePhaseDue());
    EXPECT_EQ(gameStartPreparationCount(), prepared + 1);
    setGameState(GAME_STATE_MENU);
    EXPECT_FALSE(inGamePhaseDue());
}

// A level thread that hands its level back before the frame that started it reaches the
// preparation (here at once, from the thread's start): the level is still prepared in that
// frame, as a new level when it was created, before any world frame draws it.
TEST_F(InGamePhaseTest, aLevelHandedBackWithinTheFrameThatStartedItIsPreparedInThatFrame) {
    // A level start resets the game object, which reads the shipped configuration.
    plat::testing::linkToCopy(std::string(BRK_SOURCE_DIR) + "/data/cfg", "cfg");
    const std::function<void()> previousLoad = startLevelLoadThread;
    const std::function<void()> previousCreate = startLevelCreateThread;
    startLevelLoadThread = [] { Game::instance().fsm.signal(GAME_SIGNAL_LOADED); };
    startLevelCreateThread = [] { Game::instance().fsm.signal(GAME_SIGNAL_CREATED); };
    GameLuaMachine* machine = GameLuaMachine::getInstance();
    machine->doString("function GameMap:onCreateLevel(isNew) preparedAsNew = isNew end");
    const auto preparedAsNew = [machine] {
        lua_State* L = machine->getMainState();
        lua_getglobal(L, "preparedAsNew");
        const bool isNew = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return isNew;
    };
    const struct {
        const char* what;
        int request;
        bool newLevel;
    } cases[] = {{"a load", GAME_STATE_LOAD_REQUESTED, false}, {"a creation", GAME_STATE_CREATE_REQUESTED, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // In game with a prepared level.
        setGameState(GAME_STATE_GAME);
        prepareToGameStart();
        ASSERT_TRUE(inGamePhaseDue());
        const int prepared = gameStartPreparationCount();
        setGameState(c.request);
        dispatchGameFlow();
        ASSERT_EQ(getGameState(), GAME_STATE_GAME);
        prepareToGameStart();
        EXPECT_EQ(gameStartPreparationCount(), prepared + 1) << "the handed-back level is prepared";
        EXPECT_EQ(preparedAsNew(), c.newLevel);
        EXPECT_TRUE(inGamePhaseDue());
        prepareToGameStart();
        EXPECT_EQ(gameStartPreparationCount(), prepared + 1) << "and only once";
    }
    machine->doString("preparedAsNew = nil");
    startLevelLoadThread = previousLoad;
    startLevelCreateThread = previousCreate;
    EventSystem::destroyInstance();
    WindowManager::destroyInstance();
    GameMap::destroyInstance();
    GameConfig::destroyInstance();
}

bool coverFails = false;

class InGamePhaseDeathTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        guitest::GuiTest::SetUp();
        testsupport::defineMapFrameCallbacks();
    }
    void TearDown() override {
        testsupport::releaseMapFrameCallbacks();
        guitest::GuiTest::TearDown();
    }
};

// A failure in the level's preparation for play (here the centred cursor's window) is
// reported without a context, not as one of the whole preparation.
TEST_F(InGamePhaseDeathTest, aFailureInTheLevelsPreparationIsReportedWithoutAContext) {
    CEGUI::Window* cover = addWidget("DefaultWindow", "FailingCover", "menu", guitest::box(0, 0, 1, 1));
    cover->setMousePassThroughEnabled(false);
    cover->setAlwaysOnTop(true);
    cover->subscribeEvent(CEGUI::Window::EventMouseMove, [](const CEGUI::EventArgs&) -> bool {
        if (coverFails)
            throw std::runtime_error("the cursor's window fails");
        return false;
    });
    EXPECT_EXIT(
        {
            openLogFile();
            layer("menu")->setVisible(true);
            GUI::Manager::getInstance()->injectMousePosition(1.0f, 1.0f);
            coverFails = true;
            setGameState(GAME_STATE_CREATING);
            prepareToGameStart();
            setGameState(GAME_STATE_GAME);
            prepareToGameStart();
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(testsupport::logHas("Exception at [runtime_error] reason:[the cursor's window fails]"));
    EXPECT_TRUE(testsupport::logHas("STOP"));
    EXPECT_FALSE(testsupport::logHas("End prepare to game"));
}

} // namespace
