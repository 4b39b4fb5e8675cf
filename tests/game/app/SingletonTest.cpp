// The singleton pattern: first-use creation, a constructor that throws, the deleter, and the
// event queue and the render-queue pool that follow it.
#include "game/ui/ChartsTexture.h"
#include "game/frame/EventSystem.h"
#include "game/world/GameStatistics.h"
#include "game/app/SoundEngine.h"

#include "tests/support/LogMessages.h"
#include "tests/support/StopChecks.h"

#include <engine/scene/AnimationManager.h>
#include <engine/core/Log.h>
#include <engine/scene/RenderQueuePool.h>
#include <engine/core/TheSingleton.h>

#include <plat/testing/config.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using namespace QNL;

namespace {

struct Probe : TheSingleton<Probe> {
    Probe() {
        ++made;
        if (failNext) {
            failNext = false;
            throw std::runtime_error("no probe");
        }
    }
    ~Probe() { ++deleted; }
    static inline int made = 0;
    static inline int deleted = 0;
    static inline bool failNext = false;
};

TEST(Singleton, getterMakesOneInstanceAndTheDeleterEmptiesIt) {
    // Counted from here: the other probe tests make and delete probes too.
    const int made = Probe::made, deleted = Probe::deleted;
    EXPECT_FALSE(Probe::hasInstance());
    Probe::destroyInstance(); // never made: nothing happens
    EXPECT_EQ(Probe::deleted, deleted);

    Probe* first = Probe::getInstance();
    EXPECT_EQ(Probe::getInstance(), first);
    EXPECT_EQ(Probe::made, made + 1);

    Probe::destroyInstance();
    EXPECT_EQ(Probe::deleted, deleted + 1);
    EXPECT_FALSE(Probe::hasInstance());
    Probe::destroyInstance();
    EXPECT_EQ(Probe::deleted, deleted + 1);

    Probe::getInstance();
    EXPECT_EQ(Probe::made, made + 2);
    Probe::destroyInstance();
}

TEST(Singleton, aConstructorThatThrowsLeavesThePointerEmpty) {
    Probe::failNext = true;
    EXPECT_THROW(Probe::getInstance(), std::runtime_error);
    EXPECT_FALSE(Probe::hasInstance());
    EXPECT_NE(Probe::getInstance(), nullptr);
    Probe::destroyInstance();
}

TEST(Singleton, eventQueueIsMadeByThePostAndCountsItsLiveEvents) {
    // A queue that earlier tests of the process left goes first, with its events, as a new
    // process has none.
    EventSystem::destroyInstance();
    EXPECT_EQ(queuedEventCount.load(), 0u);
    EXPECT_FALSE(EventSystem::hasInstance());
    addEvent(2, "buttonOk");
    addEvent(4, "spinnerSpeed");
    EXPECT_TRUE(EventSystem::hasInstance());
    EXPECT_EQ(queuedEventCount.load(), 2u);
    const auto taken = EventSystem::getInstance()->takeAll();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].id, 2);
    EXPECT_EQ(taken[1].text, "spinnerSpeed");
    EXPECT_EQ(queuedEventCount.load(), 0u);

    addEvent(2, "left behind");
    EventSystem::destroyInstance();
    EXPECT_EQ(queuedEventCount.load(), 0u);
    EXPECT_FALSE(EventSystem::hasInstance());
}

} // namespace

namespace {

TEST(Singleton, renderQueuePoolReusesReleasedQueuesAndFreesAllWithItself) {
    QNL::openLogFile();
    RenderQueuePool* pool = RenderQueuePool::getInstance();
    RenderQueue* first = pool->acquire();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    RenderQueue* second = pool->acquire();
    EXPECT_NE(first, second);
    pool->release(first);
    EXPECT_EQ(pool->acquire(), first);
    pool->release(second);
    EXPECT_EQ(pool->freeCount(), 1u);
    EXPECT_EQ(pool->usedCount(), 1u);

    // A queue the pool did not hand out stops the program.
    RenderQueue stranger;
    EXPECT_STOPS_LOGGING(pool->release(&stranger), "item not owned by this pool");
    EXPECT_EQ(pool->freeCount(), 1u);
    RenderQueuePool::destroyInstance();
    EXPECT_FALSE(RenderQueuePool::hasInstance());
}

} // namespace

namespace {

// The deleters the shutdown runs: each does nothing for an instance never made, and after
// it a getter makes a fresh one.
template <class T> void checkDeleter(const char* name) {
    T::destroyInstance();
    T* first = T::getInstance();
    EXPECT_EQ(T::getInstance(), first) << name;
    T::destroyInstance();
    T::destroyInstance();
    T* second = T::getInstance();
    EXPECT_NE(second, nullptr) << name;
    T::destroyInstance();
}

TEST(Singleton, shutdownDeletersToleratePointersThatAreEmpty) {
    plat::testing::setConfig("BRK_AUDIO", "none");
    checkDeleter<EventSystem>("EventSystem");
    checkDeleter<GameStatistics>("GameStatistics");
    checkDeleter<ChartsTexture>("ChartsTexture");
    checkDeleter<RenderQueuePool>("RenderQueuePool");
    checkDeleter<SoundEngine>("SoundEngine");
    checkDeleter<AnimationManager>("AnimationManager");
    plat::testing::resetConfig();
}

} // namespace
