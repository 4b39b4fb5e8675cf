// The frame's choice of the in-game phase: a level handed back after the frame's preparation
// looked at the state is drawn only from the next frame on, once it is prepared; a state that
// left the game and came back within the frame (a save) keeps the in-game phase.
#include "game/frame/GameFlow.h"
#include "game/world/Game.h"

#include "tests/support/GuiTestSupport.h"
#include "tests/support/InGameFrameSupport.h"
#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>
#include <engine/gui/GUIManager.h>

#include <CEGUI/Window.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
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
