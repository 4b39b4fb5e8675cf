// The map release: everything of a level is gone before the next one starts, and a settlement
// played and released again and again gives its memory back. Each test runs in a process of
// its own, since the release deletes the script machine that the program's other tests share.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/FreshProcess.h"

#include <game/citizens/AiTask.h>
#include <game/config/StartGameInfo.h>
#include <game/frame/GameFlow.h>
#include <game/script/GameLuaMachine.h>
#include <game/world/BaseObject.h>
#include <game/world/IconsObject.h>
#include <game/world/ResourceOut.h>

#include <engine/scene/Emitter.h>

#include <engine/jobs/JobTemplates.h>
#include <engine/jobs/TaskManager.h>
#include <game/app/Brackenmoor.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MAPRELEASE_ASAN 1
#include <sanitizer/allocator_interface.h>
#endif
#endif
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace maprelease_test {

// Heap bytes in use (the sanitizer's count under ASan: freed blocks held back in its
// quarantine do not count), without the room the job table keeps for dependency links,
// which grows as the posts reach slots that were never used before.
size_t heapInUse() {
#if defined(MAPRELEASE_ASAN)
    const size_t inUse = __sanitizer_get_current_allocated_bytes();
#else
    const size_t inUse = mallinfo2().uordblks;
#endif
    return inUse - TaskManager::getInstance()->dependencyLinkBytes();
}

// Runs the checks in a fresh process whose threads keep no freed blocks in caches of their
// own, which the C library's count would take for blocks in use.
template <class Checks> void inFreshProcessWithoutThreadCaches(Checks checks) {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    const std::string saved = tunables ? tunables : "";
    setenv("GLIBC_TUNABLES", "glibc.malloc.tcache_count=0", 1);
    testsupport::inFreshProcess(checks);
    if (tunables)
        setenv("GLIBC_TUNABLES", saved.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
}

bool logHasMessage(const std::string& text) {
    const std::vector<std::string> messages = testsupport::logMessages();
    return std::find(messages.begin(), messages.end(), text) != messages.end();
}

size_t countMessages(const std::string& text) {
    const std::vector<std::string> messages = testsupport::logMessages();
    return static_cast<size_t>(std::count(messages.begin(), messages.end(), text));
}

// The dump's message, empty when there is none.
std::string lastDump() {
    const std::vector<std::string> messages = testsupport::logMessages();
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
        if (it->rfind("OBJECTS COUNTERS:", 0) == 0)
            return *it;
    return std::string();
}

class MapReleaseTest : public LiveWorldTest {
protected:
    // A small level on the map: houses with citizens and animals on it, their tasks, queued
    // work, a light, a brush, dust, a script listener, pivots, learned technologies.
    void populate(int citizens, int animals) {
        GameMap& map = *GameMap::getInstance();
        for (int i = 0; i < citizens; ++i) {
            const float x = 4.0f + static_cast<float>(i % 50);
            const float y = 4.0f + static_cast<float>(i / 50);
            auto house = makeHouse(x, y + 30.0f);
            map.queueConstruction(house->getUID(), false);
            map.addVisualUpdateBuilding(house->getUID());
            auto citizen = makeCitizen(nullptr, x, y);
            citizen->addTaskWait(60000);
            map.insertHuman(citizen);
        }
        for (int i = 0; i < animals; ++i) {
            auto animal = makeAnimal(i % 2 ? wildKind : tameKind, 5.0f + static_cast<float>(i % 40),
                                     20.0f + static_cast<float>(i / 40));
            animal->addTaskWait(60000);
            map.insertAnimal(animal);
        }
        map.addLight(D3DXVECTOR3(10.0f, 1.0f, 10.0f), 5.0f, D3DXVECTOR3(1.0f, 1.0f, 1.0f), 0);
        brushes.push_back(map.getScene().addBrush(L"models/release.prefab"));
        map.emitBuildDust(2.0f, 3.0f, 0.5f, 4.0f, 6.0f);
        map.setLuaListeners(3, true);
        map.addSharedPivot("release_pivot", D3DXVECTOR3(8.0f, 0.0f, 8.0f), D3DXVECTOR3(1.0f, 0.0f, 0.0f));
        map.setTechnologyLearned("release_technology");
        for (uint32_t i = 0; i < 6; ++i)
            map.setTechnologyValue(i, 1.5f);
        map.createUserMap("ore_deposits");
    }

    AnimalConfig tameKind = makeKind("release_cow", "Grazer", false);
    AnimalConfig wildKind = makeKind("release_deer", "WildAnimal", true);
    std::vector<BrushHandle> brushes;
};

TEST_F(MapReleaseTest, nothingOfTheOldLevelReachesTheNextAndASecondReleaseFindsNothing) {
    testsupport::inFreshProcess([this] {
        const int64_t iconsBefore = IconsObject::liveCount.load();
        populate(6, 4);
        GameMap& map = *GameMap::getInstance();
        ASSERT_GT(AiTask::taskCounter.load(), 0u);
        ASSERT_NE(map.getDustEmitter(), nullptr);
        setMasterUid(700);

        map.releaseMap();

        // The ids start again and every bonus is neutral.
        EXPECT_EQ(newObjectUID(), 1u);
        for (uint32_t i = 0; i < 6; ++i)
            EXPECT_EQ(map.getTechnologiesBonus(i), 1.0f) << i;
        EXPECT_TRUE(map.getLearnedTechnologies().empty());
        // The objects and what they held.
        EXPECT_EQ(Human::liveCount.load(), 0u);
        EXPECT_EQ(Animal::liveCount.load(), 0u);
        EXPECT_EQ(Building::buildingCounter.load(), 0u);
        EXPECT_EQ(AiTask::taskCounter.load(), 0u);
        EXPECT_EQ(IconsObject::liveCount.load(), iconsBefore);
        EXPECT_EQ(map.getPathAgentManager(), nullptr);
        EXPECT_EQ(map.getPathfinder(), nullptr);
        EXPECT_EQ(map.getLandscape(), nullptr);
        // Queues, lights, scene, dust, listeners, pivots, user maps.
        EXPECT_TRUE(map.getConstructionQueue().empty());
        EXPECT_TRUE(map.lights.empty());
        EXPECT_EQ(testsupport::brushCount(map.getScene()), 0u);
        EXPECT_EQ(map.getDustEmitter(), nullptr);
        EXPECT_FALSE(map.isLuaListener(3));
        EXPECT_TRUE(map.getPivotsInRadius(D3DXVECTOR3(8.0f, 0.0f, 8.0f), 5.0f, "").empty());
        EXPECT_EQ(map.getUserMap("ore_deposits"), nullptr);
        EXPECT_FALSE(GameLuaMachine::hasInstance());

        // The log: the frame lines, the dump with every counter at 0, the memory lines.
        const std::string dump = lastDump();
        for (const char* counter : {"\n\tworker:0\n", "\n\tanimal:0\n", "\n\tbuilding:0\n", "\n\ttask:0\n",
                                    "\n\tresource out:0\n", "\n\tbld remove:0\n"})
            EXPECT_NE(dump.find(counter), std::string::npos) << counter << " in " << dump;
        EXPECT_TRUE(logHasMessage("releaseMap"));
        EXPECT_TRUE(logHasMessage("releaseMap done"));

        // A second release, as at shutdown: the same lines, nothing left to free. The script
        // machine is gone, so its memory reads 0.
        map.releaseMap();
        EXPECT_EQ(countMessages("releaseMap"), 2u);
        EXPECT_EQ(countMessages("releaseMap done"), 2u);
        EXPECT_TRUE(logHasMessage("LUA mem [Shared lua: 0 KiB]"));
        EXPECT_NE(lastDump().find("\n\tworker:0\n"), std::string::npos);
        EXPECT_EQ(newObjectUID(), 1u);
    });
}

TEST_F(MapReleaseTest, theWaitBeforeAReleaseWaitsForTheSaveBeingWritten) {
    testsupport::inFreshProcess([] {
        // A save whose writer answers late.
        std::atomic<bool> written{false};
        auto save = std::make_shared<AsynJobRunFunc<int, AsyncJob>>(
            "SaveInFlight",
            [&written](int) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                written = true;
            },
            0);
        saveJob = save;
        TaskManager::getInstance()->addTask(saveJob);
        GameMap::waitForWorkInFlight();
        EXPECT_TRUE(written.load());
        GameMap::getInstance()->releaseMap();
        saveJob.reset();
    });
}

// New game, a minute of a settlement, back to the menu, five times: the memory of the fifth
// level is that of the first, and the process leaks nothing (its exit runs the leak check).
TEST_F(MapReleaseTest, fiveLevelsInARowGiveTheirMemoryBack) {
    inFreshProcessWithoutThreadCaches([this] {
        std::vector<float> flat(256 * 256, 2.0f);
        std::ofstream("release_cycle.raw", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(flat.data()), static_cast<std::streamsize>(flat.size() * 4));
        StartGameInfo info;
        info.hasInitialBuildings = false;
        info.customMapPath = "release_cycle.raw";
        info.customMapInfo.landingInfo.position.x = 128.0f;
        info.customMapInfo.landingInfo.position.y = 128.0f;
        Game::instance().getGameInfo().setStartGameInfo(info);
        GameMap& map = *GameMap::getInstance();
        std::vector<size_t> heap;
        for (int cycle = 0; cycle < 5; ++cycle) {
            ASSERT_TRUE(testsupport::createLevelServed()) << cycle;
            ASSERT_EQ(Human::liveCount.load(), 0u) << cycle;
            // The new level's clock: a mild, steady weather instead of the climate script's.
            GameTime::getInstance()->scriptWeather = true;
            GameTime::getInstance()->scriptTemperature = 20.0f;
            populate(30, 20);
            // A minute of game time in frames of 500 ms.
            for (int frame = 0; frame < 120; ++frame)
                gameUpdate(500, 500);
            // Back to the menu; a new game then drops the icons and the events of the old
            // level on the main thread, and its level thread releases the map.
            brushes.clear();
            map.releaseObjectIcons();
            EventSystem::getInstance()->discardPending();
            map.releaseMap();
            heap.push_back(heapInUse());
        }
        EXPECT_EQ(Human::liveCount.load(), 0u);
        EXPECT_EQ(Building::buildingCounter.load(), 0u);
        EXPECT_EQ(ResourceOut::getLiveCount(), 0);
        EXPECT_LE(heap[4], heap[0] + heap[0] / 20) << "first " << heap[0] << ", fifth " << heap[4];
    });
}

} // namespace maprelease_test
