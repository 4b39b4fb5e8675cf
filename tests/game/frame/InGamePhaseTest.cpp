// The frame's choice of the in-game phase: a level handed back after the frame's preparation
// looked at the state is drawn only from the next frame on, once it is prepared; a state that
// left the game and came back within the frame (a save) keeps the in-game phase.
#include "game/frame/GameFlow.h"
#include "game/world/Game.h"

#include "tests/support/InGameFrameSupport.h"

#include <engine/core/Log.h>

#include <gtest/gtest.h>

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

} // namespace
