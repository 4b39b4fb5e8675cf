// A save that cannot be read: the load thread logs its error and goes back to the menu; the
// load-error display waits for the main thread, which leaves the message pending, and the
// message is shown once.
#include "game/frame/Coroutines.h"
#include "game/frame/EventSystem.h"
#include "game/config/GameConfig.h"
#include "game/frame/GameFlow.h"
#include "game/map/GameMap.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"

#include "plat/testing/copies.h"
#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>
#include <engine/scene/RenderQueuePool.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace QNL;

namespace {

class LevelLoadThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        openLogFile();
        // A level start resets the game object, which reads the shipped configuration.
        plat::testing::linkToCopy(std::string(BRK_SOURCE_DIR) + "/data/cfg", "cfg");
        setGameState(GAME_STATE_MENU);
    }
    void TearDown() override {
        clearCoroutines();
        prepareGameStage = 0;
        Game::instance().getGameInfo().levelPath.clear();
        EventSystem::destroyInstance();
        WindowManager::destroyInstance();
        GameMap::destroyInstance();
        GameConfig::destroyInstance();
        RenderQueuePool::destroyInstance();
        setGameState(GAME_STATE_MENU);
    }

    static bool waitForLevelThread() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (levelThreadsRunning() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return levelThreadsRunning() == 0;
    }

    static const std::string& pendingMessage() { return WindowManager::getInstance()->getPendingMessage(); }
};

TEST_F(LevelLoadThreadTest, anUnreadableSaveGoesBackToTheMenuAndShowsItsMessageOnce) {
    const struct {
        const char* name;
        std::string bytes; // empty name: no file
    } cases[] = {{"", ""}, {"short.lvl", std::string(40, '\x0A')}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring path = L"no_such_save.lvl";
        if (*c.name) {
            std::ofstream(c.name, std::ios::binary) << c.bytes;
            path = std::wstring(c.name, c.name + std::char_traits<char>::length(c.name));
        }
        ASSERT_TRUE(startLoad(path));
        EXPECT_EQ(getGameState(), GAME_STATE_LOAD_REQUESTED);
        dispatchGameFlow();
        ASSERT_TRUE(waitForLevelThread());
        EXPECT_EQ(getGameState(), GAME_STATE_MENU);
        EXPECT_EQ(prepareGameStage.load(), 1);
        EXPECT_TRUE(testsupport::logHas("ERROR LEVEL LOAD!"));
        EXPECT_TRUE(testsupport::logContains("ERROR! Can't load, error: 12 "));
        // Nothing of the display ran on the level thread.
        EXPECT_EQ(postedCoroutineCount(), 1u);
        EXPECT_EQ(pendingMessage(), "");
        updateCoroutines();
        EXPECT_EQ(pendingMessage().rfind("@load_error@ (code: 12 ", 0), 0u) << pendingMessage();
        ASSERT_FALSE(pendingMessage().empty());
        EXPECT_EQ(pendingMessage().back(), ')');
        // Shown once: the display forgets it.
        WindowManager::getInstance()->showDialogOK();
        EXPECT_EQ(pendingMessage(), "");
    }
    // The load line names the thread by its whole handle.
    bool found = false;
    for (const std::string& line : testsupport::logMessages()) {
        const std::string head = "********** LOADING GAME LEVEL ********** id=";
        if (line.rfind(head, 0) == 0) {
            found = true;
            EXPECT_EQ(line.size() - head.size(), sizeof(std::thread::native_handle_type) * 2) << line;
            EXPECT_EQ(line.find_first_not_of("0123456789ABCDEF", head.size()), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(LevelLoadThreadTest, aSecondPendingMessageIsDroppedWhileTheFirstWaits) {
    WindowManager* windows = WindowManager::getInstance();
    windows->setPendingMessage("first");
    windows->setPendingMessage("second");
    EXPECT_EQ(pendingMessage(), "first");
    windows->showDialogOK();
    EXPECT_EQ(pendingMessage(), "");
}

} // namespace
