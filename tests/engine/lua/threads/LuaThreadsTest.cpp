// Eight native threads, each on its own script thread of one main state, call script
// methods of shared objects and global script functions at the same time; several threads
// call bound functions, and the state lock stays balanced.
#include "tests/engine/lua/LuaTestSupport.h"

#include <engine/core/Array2D.h>
#include <engine/lua/LuaObjectBase.h>
#include <engine/jobs/TaskManager.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace QNL;

namespace {

#if defined(__SANITIZE_THREAD__)
constexpr int callsPerThread = 1500;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr int callsPerThread = 1500;
#else
constexpr int callsPerThread = 6000;
#endif
#else
constexpr int callsPerThread = 6000;
#endif

constexpr int threadCount = 8;

// The script threads of the main state, one per worker index, as the game machine keeps them.
std::vector<lua_State*> g_threadStates;

class WorkerObject : public EngineLuaObject {
public:
    explicit WorkerObject(LuaMachine& machine) : EngineLuaObject("TestObject"), machine_(machine) { initLuaObject(); }
    ~WorkerObject() override { releaseLuaObject(); }
    LuaMachine* getLuaMachine() const override { return &machine_; }
    lua_State* getLuaState() const override {
        const int index = currentWorkerIndex;
        return index >= 0 ? g_threadStates[static_cast<size_t>(index)] : machine_.getMainState();
    }

private:
    LuaMachine& machine_;
};

} // namespace

TEST(LuaScriptThreads, WorkersCallSharedObjectsAndGlobalsAtTheSameTime) {
    LuaMachine machine;
    lua_State* L = machine.getMainState();
    test::openTestTypes(L);
    machine.initUdataRegistry();
    machine.doString(R"(
        function TestObject:step(a, b)
            local parts = {}
            for i = 1, 3 do parts[i] = tostring(a + i) end
            self.last = table.concat(parts, ',')
            return a * 3 + b
        end
        function TestObject:kind(v, flag) return type(v) .. tostring(flag) end
        function mix(i, s) local t = {s, ':', i} return table.concat(t) end
    )");
    lua_newtable(L);
    for (int i = 0; i <= threadCount; ++i) {
        lua_pushinteger(L, i);
        g_threadStates.push_back(lua_newthread(L));
        lua_settable(L, -3);
    }
    lua_setglobal(L, "_threads");

    std::vector<std::unique_ptr<WorkerObject>> shared;
    for (int i = 0; i < 4; ++i)
        shared.push_back(std::make_unique<WorkerObject>(machine));

    std::atomic<int> wrong{0};
    std::atomic<int> calls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            currentWorkerIndex = t;
            for (int k = 0; k < callsPerThread; ++k) {
                WorkerObject& object = *shared[static_cast<size_t>(k % 4)];
                if (object.luaCall("step", k, t).toInt(-1) != k * 3 + t)
                    ++wrong;
                const std::string expected = "w" + std::to_string(t) + ":" + std::to_string(k);
                if (object.luaCallGlobal("mix", k, "w" + std::to_string(t)).toString("") != expected)
                    ++wrong;
                if (k % 16 == 0) {
                    WorkerObject own(machine);
                    if (own.luaCall("kind", D3DXVECTOR3(1, 2, 3), true).toString("") != "userdatatrue")
                        ++wrong;
                }
                calls += 2;
            }
            if (lua_gettop(g_threadStates[static_cast<size_t>(t)]) != 0)
                ++wrong;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(calls.load(), threadCount * callsPerThread * 2);
    shared.clear();
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_getfield(L, LUA_REGISTRYINDEX, "__udata");
    lua_pushnil(L);
    EXPECT_EQ(lua_next(L, -2), 0);
    lua_settop(L, 0);
    g_threadStates.clear();
}

int tolua_ENGINE_open(lua_State* L);

namespace luathreadslock {

// Whether another thread can take the state lock now (it gives it back at once).
bool freeForAnotherThread(lua_State* L) {
    bool taken = false;
    std::thread([&] {
        taken = luamutex_trylock_ex(L) != 0;
        if (taken)
            luamutex_unlock_ex(L);
    }).join();
    return taken;
}

} // namespace luathreadslock

// The state lock is recursive: the holding thread takes it again at once, and it is free for
// others only after as many releases as takings; bound calls and the errors raised inside the
// runtime's checks and class events, on several threads at once, leave it free.
TEST(LuaScriptThreads, BoundCallsAndTheirErrorsOnSeveralThreadsLeaveTheLockFree) {
    LuaMachine machine;
    lua_State* L = machine.getMainState();
    tolua_ENGINE_open(L);
    lua_settop(L, 0);
    ASSERT_TRUE(luathreadslock::freeForAnotherThread(L));
    luamutex_lock_ex(L);
    luamutex_lock_ex(L);
    EXPECT_FALSE(luathreadslock::freeForAnotherThread(L));
    luamutex_unlock_ex(L);
    EXPECT_FALSE(luathreadslock::freeForAnotherThread(L));
    luamutex_unlock_ex(L);
    EXPECT_TRUE(luathreadslock::freeForAnotherThread(L));

    Array2D<float> grid(3, 2);
    tolua_pushusertype(L, &grid, "Array2D<float>");
    lua_setglobal(L, "grid");
    machine.doString(R"(
        function boundCalls(n)
            local sum, failed = 0, 0
            for i = 1, n do
                sum = sum + grid:width() + grid:height() + grid:value(1, 1)
                if not pcall(function() return grid + 1 end) then failed = failed + 1 end
                if not pcall(function() return grid:value('x') end) then failed = failed + 1 end
                if not pcall(function() return grid.value(nil, 1, 1) end) then failed = failed + 1 end
            end
            return sum, failed
        end
    )");
    std::vector<lua_State*> states;
    lua_newtable(L);
    for (int i = 0; i < 4; ++i) {
        lua_pushinteger(L, i);
        states.push_back(lua_newthread(L));
        lua_settable(L, -3);
    }
    lua_setglobal(L, "_boundThreads");
    constexpr int calls = callsPerThread / 10;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (lua_State* state : states)
        threads.emplace_back([&, state] {
            lua_getglobal(state, "boundCalls");
            lua_pushinteger(state, calls);
            if (lua_pcall(state, 1, 2, 0) != 0 || lua_tointeger(state, -2) != calls * 5 ||
                lua_tointeger(state, -1) != calls * 3)
                ++wrong;
            lua_settop(state, 0);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(luathreadslock::freeForAnotherThread(L));
    lua_pushnil(L);
    lua_setglobal(L, "_boundThreads");
    lua_pushnil(L);
    lua_setglobal(L, "grid");
}
