// A script's level change on a worker crossing the frame's save preview: the preview saw the
// game, but the level change's signal lands before the save signal, which then has no way out
// of the new state. An exit handler on the game flow holds the level change inside its signal
// until the preview has been taken.
#include "game/frame/GameFlow.h"
#include "game/map/GameMap.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"

#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace QNL;

namespace {

class SaveSignalThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        openLogFile();
        setGameState(GAME_STATE_GAME);
    }
    void TearDown() override {
        Game::instance().fsm.globalExit[0].functions.clear();
        Game::instance().getGameInfo().setStartGameInfo(StartGameInfo());
        WindowManager::destroyInstance();
        GameMap::destroyInstance();
        setGameState(GAME_STATE_MENU);
    }

    static bool waitForLog(const std::string& line) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!testsupport::logHas(line) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return testsupport::logHas(line);
    }
};

TEST_F(SaveSignalThreadsTest, aLevelChangeSignalledWhileThePreviewIsTakenDropsTheSave) {
    GameMap* map = GameMap::getInstance();
    map->saveLevel("crossed", false);
    const std::thread::id frameThread = std::this_thread::get_id();
    std::atomic<bool> changing{false};
    // The worker's transition waits, state still 2, until the frame has taken the preview.
    Game::instance().fsm.globalExit[0].functions.push_back([&](auto) {
        if (std::this_thread::get_id() == frameThread)
            return;
        changing = true;
        EXPECT_TRUE(waitForLog("END TAKE PREVIEW"));
    });
    bool requested = false;
    std::thread script([&requested] { requested = startScenario(tutorialStartInfo(), "{}"); });
    while (!changing)
        std::this_thread::yield();
    map->takePreview();
    script.join();
    EXPECT_TRUE(requested);
    EXPECT_EQ(getGameState(), GAME_STATE_CREATE_REQUESTED);
    EXPECT_TRUE(testsupport::logHas("WARNING! Save dropped, game state: 5"));
    // Nothing is left for a later frame to save.
    Game::instance().fsm.globalExit[0].functions.clear();
    setGameState(GAME_STATE_GAME);
    map->takePreview();
    EXPECT_EQ(getGameState(), GAME_STATE_GAME);
}

} // namespace
