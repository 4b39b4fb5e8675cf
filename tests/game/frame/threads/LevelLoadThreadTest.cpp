// A save that cannot be read: the load thread logs its error and goes back to the menu; the
// load-error display waits for the main thread, which leaves the message pending, and the
// message is shown once.
#include "game/frame/Coroutines.h"
#include "game/frame/EventSystem.h"
#include "game/config/GameConfig.h"
#include "game/frame/GameFlow.h"
#include "game/frame/PendingMessage.h"
#include "game/map/GameMap.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"

#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>
#include <engine/scene/RenderQueuePool.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace QNL;

namespace {

class LevelLoadThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        openLogFile();
        // A level start resets the game object, which reads the shipped configuration.
        std::filesystem::create_directory_symlink(std::string(BRK_SOURCE_DIR) + "/data/cfg", "cfg");
        setGameState(GAME_STATE_MENU);
        previousPresenter = dialogOKPresenter;
        dialogOKPresenter = [this](const std::string& text) { shown.push_back(text); };
    }
    void TearDown() override {
        dialogOKPresenter = previousPresenter;
        clearCoroutines();
        prepareGameStage = 0;
        showDialogOK();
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

    std::function<void(const std::string&)> previousPresenter;
    std::vector<std::string> shown;
};

TEST_F(LevelLoadThreadTest, anUnreadableSaveGoesBackToTheMenuAndShowsItsMessageOnce) {
    const struct {
        const char* name;
        std::string bytes; // empty name: no file
    } cases[] = {{"", ""}, {"short.lvl", std::string(40, '\x0A')}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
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
        EXPECT_FALSE(hasPendingMessage());
        updateCoroutines();
        ASSERT_TRUE(hasPendingMessage());
        EXPECT_EQ(getPendingMessage().rfind("@load_error@ (code: 12 ", 0), 0u) << getPendingMessage();
        showDialogOK();
        showDialogOK();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].back(), ')');
        EXPECT_FALSE(hasPendingMessage());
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
    setPendingMessage("first");
    setPendingMessage("second");
    showDialogOK();
    EXPECT_EQ(shown, (std::vector<std::string>{"first"}));
}

} // namespace
