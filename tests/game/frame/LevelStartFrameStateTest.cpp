// What a level start leaves of the frame's state: nothing drawn for the ended level is shown
// as the new level's.
#include "game/config/GameConfig.h"
#include "game/frame/EventSystem.h"
#include "game/frame/FrameShadows.h"
#include "game/frame/GameFlow.h"
#include "game/map/GameMap.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"

#include "plat/testing/copies.h"
#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

using namespace QNL;

namespace {

class LevelStartFrameStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        openLogFile();
        // A level start resets the game object, which reads the shipped configuration.
        plat::testing::linkToCopy(std::string(BRK_SOURCE_DIR) + "/data/cfg", "cfg");
        previousLoad = startLevelLoadThread;
        previousCreate = startLevelCreateThread;
        // The level threads are not started: the state stays loading or creating.
        startLevelLoadThread = [] {};
        startLevelCreateThread = [] {};
    }
    void TearDown() override {
        startLevelLoadThread = previousLoad;
        startLevelCreateThread = previousCreate;
        occludedCellX = occludedCellZ = 2147483647;
        setGameState(GAME_STATE_MENU);
        EventSystem::destroyInstance();
        WindowManager::destroyInstance();
        GameMap::destroyInstance();
        GameConfig::destroyInstance();
    }

    std::function<void()> previousLoad;
    std::function<void()> previousCreate;
};

// The rain-occlusion map holds the ended level's roofs: a new level whose camera starts in
// the square last drawn must draw it again.
TEST_F(LevelStartFrameStateTest, theRainOcclusionOfTheEndedLevelIsDrawnAgain) {
    const struct {
        const char* what;
        int request;
        int started;
    } cases[] = {{"a load", GAME_STATE_LOAD_REQUESTED, GAME_STATE_LOADING},
                 {"a creation", GAME_STATE_CREATE_REQUESTED, GAME_STATE_CREATING}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        occludedCellX = 256;
        occludedCellZ = 240;
        setGameState(c.request);
        dispatchGameFlow();
        ASSERT_EQ(getGameState(), c.started);
        EXPECT_EQ(occludedCellX, 2147483647);
        EXPECT_EQ(occludedCellZ, 2147483647);
    }
}

} // namespace
