// World objects' scripts called from many threads at once (run under TSan): threads that are
// not workers each get a script thread of their own, and the cached script values of a
// storage are computed once per slot without a deadlock, also when the computation asks for
// a cached value itself or changes the storage.
#include "tests/game/script/GameLuaTestSupport.h"

#include <engine/jobs/TaskManager.h>
#include <engine/lua/LuaObjectBase.h>
#include <game/config/GameConfig.h>
#include <game/map/GameMap.h>
#include <game/world/ResourceStorage.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace QNL;

namespace {

class Store : public ResourceStorage {
public:
    Store() : ResourceStorage(0, "Store") {}
};

const char* storeScript = R"(
    Store = regMeta('Store', ResourceStorage)
    runs = 0
    function Store:sum(a, b)
        local t = {}
        for i = 1, 4 do t[i] = a + i end
        self.last = table.concat(t, ';')
        return a * 2 + b
    end
    function countWood(o)
        runs = runs + 1
        return o:getResourceCount('wood')
    end
    function Store:wood() return getLuaCachedValue(self, 0, countWood) end
    -- Asks for its own slot and another one, and fills the storage, while it computes.
    function selfAsking(o)
        runs = runs + 1
        local before = getLuaCachedValue(o, 0, selfAsking)
        local reserved = getLuaCachedValue(o, 1, function(s) return s:getPutReservation('wood') end)
        o:setResourceCount('wood', o:getResourceCount('wood') + 1)
        return tostring(before) .. '/' .. reserved
    end
    function Store:selfAsking() return getLuaCachedValue(self, 0, selfAsking) end
    function Store:runs() return runs end
)";

class ScriptThreads : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeFile("scripts/main.lua", storeScript);
        GameLuaMachine::processorCountOverride = 2;
        test::startSession(machine());
    }
    // The session makes the map and the configuration; the folder gets the scripts and links.
    void TearDown() override {
        GameMap::destroyInstance();
        GameLuaMachine::destroyInstance();
        GameConfig::destroyInstance();
        GameLuaMachine::processorCountOverride = 0;
        std::error_code ignored;
        std::filesystem::remove_all("scripts", ignored);
        std::filesystem::remove("cfg", ignored);
    }
    static GameLuaMachine& machine() { return *GameLuaMachine::getInstance(); }
    static int runs(Store& store) { return store.luaCall("runs").toInt(-1); }
};

TEST_F(ScriptThreads, threadsThatAreNotWorkersCallScriptsEachOnAStateOfItsOwn) {
    std::vector<std::unique_ptr<Store>> stores;
    for (int i = 0; i < 3; ++i)
        stores.push_back(std::make_unique<Store>());
    constexpr int threadCount = 6;
    constexpr int calls = 1500;
    std::atomic<int> wrong{0};
    std::vector<lua_State*> states(threadCount, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            // Two of them are workers, with script threads of their own already.
            currentWorkerIndex = t < 2 ? t : -1;
            lua_State* state = machine().getCurrentState();
            states[static_cast<size_t>(t)] = state;
            for (int k = 0; k < calls; ++k) {
                Store& store = *stores[static_cast<size_t>(k % 3)];
                if (store.luaCall("sum", k, t).toInt(-1) != k * 2 + t)
                    ++wrong;
                if (machine().getCurrentState() != state)
                    ++wrong;
            }
            if (lua_gettop(state) != 0)
                ++wrong;
            currentWorkerIndex = -1;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(states[0], machine().threadStates[0]);
    EXPECT_EQ(states[1], machine().threadStates[1]);
    const std::set<lua_State*> distinct(states.begin(), states.end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(threadCount));
    EXPECT_EQ(distinct.count(machine().getMainState()), 0u);
    EXPECT_EQ(lua_gettop(machine().getMainState()), 0);
}

TEST_F(ScriptThreads, aCachedValueIsComputedOnceWhileEightThreadsAskForIt) {
    Store store;
    store.setResourceCount("wood", 7);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int k = 0; k < 200; ++k)
                if (store.luaCall("wood").toInt(-1) != 7)
                    ++wrong;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(runs(store), 1);
}

TEST_F(ScriptThreads, storageChangesUnderTheStateLockMeetRequestsWithoutADeadlock) {
    // A script task holds the state lock for its whole call while it fills a storage; other
    // threads ask for the storage's cached value meanwhile.
    Store store;
    constexpr int deposits = 300;
    std::atomic<bool> done{false};
    std::thread task([&] {
        for (int i = 0; i < deposits; ++i) {
            LuaMutexGuard lock(store);
            store.deposit({{"wood", 1}});
        }
        done = true;
    });
    std::vector<std::thread> askers;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 3; ++t)
        askers.emplace_back([&] {
            while (!done.load()) {
                const int wood = store.luaCall("wood").toInt(-1);
                if (wood < 0 || wood > deposits)
                    ++wrong;
            }
        });
    task.join();
    for (std::thread& asker : askers)
        asker.join();
    EXPECT_EQ(wrong.load(), 0);
    // A value computed before a change is never kept: the answer now is the final count.
    EXPECT_EQ(store.luaCall("wood").toInt(-1), deposits);
}

TEST_F(ScriptThreads, aComputationThatAsksForCachedValuesAndChangesTheStorageFinishes) {
    Store store;
    store.appendPutReservation("wood", 4);
    // Asked from inside, the slot being computed answers what it held before: nothing.
    EXPECT_EQ(store.luaCall("selfAsking").toString(""), "nil/4");
    EXPECT_EQ(store.getResourceCount("wood"), 1u);
    // The computation changed the counts: its value was not kept, the next request computes.
    EXPECT_FALSE(store.luaCacheFilled[0]);
    EXPECT_TRUE(store.luaCacheFilled[1]);
    const int before = runs(store);
    store.luaCall("selfAsking");
    EXPECT_EQ(runs(store), before + 1);
    EXPECT_EQ(store.getResourceCount("wood"), 2u);
}

} // namespace
