// The game event queue under threads: events posted from worker threads reach the listeners
// on the updating thread, each thread's events in their posting order, and a level start
// drops what the old level left pending.
#include "game/config/GameConfig.h"
#include "game/frame/EventSystem.h"
#include "game/frame/GameFlow.h"
#include "game/map/GameMap.h"
#include "game/script/GameLuaMachine.h"
#include "game/store/StoreStatistics.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"
#include "plat/testing/copies.h"

#include <engine/core/Log.h>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

int tolua_ENGINE_open(lua_State* L);
int tolua_BKM_open(lua_State* L);

using namespace QNL;

namespace {

// Ids no part of the game knows: the map's forwarding passes them on unused.
constexpr int testEvent = 100;

class EventQueueThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        openLogFile();
        // A level start resets the game object, which reads the shipped configuration.
        plat::testing::linkToCopy(std::string(BRK_SOURCE_DIR) + "/data/cfg", "cfg");
        EventSystem::destroyInstance();
        EventSystem::getInstance()->addListener([this](const GameEvent& event) {
            receivedOn.push_back(std::this_thread::get_id());
            received.push_back(event);
        });
    }
    void TearDown() override {
        EventSystem::destroyInstance();
        StoreStatistics::destroyInstance();
        WindowManager::destroyInstance();
        GameMap::destroyInstance();
        GameConfig::destroyInstance();
        setGameState(GAME_STATE_MENU);
    }

    std::vector<GameEvent> received;
    std::vector<std::thread::id> receivedOn;
};

TEST_F(EventQueueThreadsTest, eventsPostedByWorkersReachTheListenersInTheirOrder) {
    constexpr int threads = 4;
    constexpr int perThread = 200;
    std::atomic<bool> go{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
        posters.emplace_back([t, &go] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < perThread; ++i)
                addEventUID(testEvent, "t" + std::to_string(t), static_cast<uint32_t>(i));
        });
    }
    go = true;
    // The main thread delivers while the workers post.
    size_t updates = 0;
    while (received.size() < static_cast<size_t>(threads * perThread) && updates < 100000) {
        EventSystem::getInstance()->update();
        ++updates;
    }
    for (std::thread& poster : posters)
        poster.join();
    EventSystem::getInstance()->update();
    ASSERT_EQ(received.size(), static_cast<size_t>(threads * perThread));
    std::map<std::string, uint32_t> next;
    for (const GameEvent& event : received) {
        EXPECT_EQ(event.id, testEvent);
        EXPECT_EQ(event.uid, next[event.text]++) << event.text;
    }
    for (const std::thread::id& id : receivedOn)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(queuedEventCount.load(), 0u);
}

TEST_F(EventQueueThreadsTest, theEventsAnEndedLevelLeftPendingDoNotReachTheNextLevel) {
    std::thread oldLevel([] {
        addEvent(testEvent, "old level");
        addEventUID(testEvent, 7);
    });
    oldLevel.join();
    // The frame starts the next level; its thread posts as the level is made.
    const std::function<void()> previous = startLevelCreateThread;
    std::thread newLevel;
    startLevelCreateThread = [&newLevel] { newLevel = std::thread([] { addEvent(testEvent, "new level"); }); };
    setGameState(GAME_STATE_CREATE_REQUESTED);
    dispatchGameFlow();
    startLevelCreateThread = previous;
    newLevel.join();
    EXPECT_EQ(getGameState(), GAME_STATE_CREATING);
    EventSystem::getInstance()->update();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].text, "new level");
}

TEST_F(EventQueueThreadsTest, aListenerPostingDuringAnUpdateIsDeliveredByTheNextUpdate) {
    bool reposted = false;
    EventSystem::getInstance()->addListener([&reposted](const GameEvent&) {
        if (!reposted) {
            reposted = true;
            addEvent(testEvent, "from listener");
        }
    });
    addEventUID(testEvent, 1234);
    EventSystem::getInstance()->update();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].text, "1234");
    EXPECT_EQ(received[0].uid, 1234u);
    EventSystem::getInstance()->update();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].text, "from listener");
}

// Ids are unsigned 32-bit: one beyond the signed range, posted on a worker and by a script,
// reaches the listeners as it was posted.
TEST_F(EventQueueThreadsTest, anIdBeyondTheSignedRangeReachesTheListenersUnchanged) {
    // Compared as wide numbers: a negative id must not compare equal through a conversion.
    constexpr int64_t farId = 3000000000;
    std::thread worker([] { addEventUID(static_cast<uint32_t>(farId), "worker", 5); });
    worker.join();
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    lua_getglobal(L, "addEvent");
    const bool opened = lua_isfunction(L, -1);
    lua_pop(L, 1);
    if (!opened) {
        tolua_ENGINE_open(L);
        tolua_BKM_open(L);
    }
    GameLuaMachine::getInstance()->doString("addEvent(3000000000, 'script')");
    EventSystem::getInstance()->update();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(static_cast<int64_t>(received[0].id), farId);
    EXPECT_EQ(received[0].uid, 5u);
    EXPECT_EQ(static_cast<int64_t>(received[1].id), farId);
    EXPECT_EQ(received[1].text, "script");
}

} // namespace
