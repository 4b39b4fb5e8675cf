// Script-to-native calls through the game's generated bindings on one thread: a plain getter
// (b:getState()), a map lookup (map:getBuilding(id)) and a vector operation (v + w), each
// called in a script loop. Built twice: against the game's Lua (state lock) and, as
// bench_bindings_stock, against Debian's stock liblua5.1 and tolua++ runtime (no lock), for
// the ratio of the two.
#include "bench/BenchWorkFolder.h"
#include "tests/game/script/GameLuaTestSupport.h"

#include <engine/core/Log.h>

#include <game/buildings/Building.h>
#include <game/map/GameMap.h>

#include <benchmark/benchmark.h>
#include <tolua++.h>

#include <filesystem>
#include <memory>

#ifdef BRK_BENCH_STOCK_LUA
// The stock library has no state lock: the engine's lock entries do nothing here.
extern "C" void luamutex_lock_ex(lua_State*) {}
extern "C" void luamutex_unlock_ex(lua_State*) {}
extern "C" int luamutex_trylock_ex(lua_State*) { return 1; }
extern "C" unsigned luamutex_release_ex(lua_State*) { return 0; }
extern "C" void luamutex_restore_ex(lua_State*, unsigned) {}
#endif

namespace {

constexpr int callsPerIteration = 1000;

const char* const loops = R"(
    function getterCalls(b, n) local s = 0 for i = 1, n do s = s + b:getState() end return s end
    function lookupCalls(map, id, n) local found = 0
        for i = 1, n do if map:getBuilding(id) then found = found + 1 end end return found end
    function vectorCalls(n) local v, w = D3DXVECTOR2(0, 0), D3DXVECTOR2(1, 2)
        for i = 1, n do v = v + w end return v.x end
)";

class BindingsWorld {
public:
    // No script classes: the stock runtime cannot add fields to a class over a bound one.
    BindingsWorld() {
        namespace fs = std::filesystem;
        benchfolder::enter("bench_bindings");
        QNL::openLogFile();
        QNL::test::writeFile("scripts/main.lua", loops);
        QNL::test::startSession(*QNL::GameLuaMachine::getInstance());
        QNL::GameMap::getInstance()->addBuilding(building);
    }
    std::shared_ptr<QNL::Building> building = std::make_shared<QNL::Building>(nullptr);
};

BindingsWorld& bindingsWorld() {
    static BindingsWorld world;
    return world;
}

// Runs the named script loop with the arguments the pusher leaves on the stack. Each run
// enters the script as the game's native callers do, holding the state lock for the whole
// call (free with the stock library).
template <class Push>
void runLoop(benchmark::State& state, const char* loop, Push push) {
    BindingsWorld& world = bindingsWorld();
    lua_State* L = QNL::GameLuaMachine::getInstance()->getMainState();
    for (auto _ : state) {
        QNL::LuaMutexGuard lock(L);
        lua_getglobal(L, loop);
        const int args = push(L, world);
        lua_pushinteger(L, callsPerIteration);
        QNL::LuaMachine::protectedCall(L, args + 1, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * callsPerIteration);
}

void BM_BoundGetter(benchmark::State& state) {
    runLoop(state, "getterCalls", [](lua_State* L, BindingsWorld& world) {
        tolua_pushusertype(L, world.building.get(), "Building");
        return 1;
    });
}
BENCHMARK(BM_BoundGetter);

void BM_BoundMapLookup(benchmark::State& state) {
    runLoop(state, "lookupCalls", [](lua_State* L, BindingsWorld& world) {
        tolua_pushusertype(L, QNL::GameMap::getInstance(), "GameMap");
        lua_pushnumber(L, world.building->getUID());
        return 2;
    });
}
BENCHMARK(BM_BoundMapLookup);

void BM_BoundVectorAdd(benchmark::State& state) {
    runLoop(state, "vectorCalls", [](lua_State*, BindingsWorld&) { return 0; });
}
BENCHMARK(BM_BoundVectorAdd);

} // namespace

BENCHMARK_MAIN();
