// Costs of crossing between native code and scripts: a native-to-script method call through
// the object base and a script-to-native call through the generated bindings, on one thread
// and with 8 threads contending, each on its own script thread of the one main state.
// Built twice: against the game's Lua (state lock) and, as bench_lua_stock, against Debian's
// stock liblua5.1 (no lock), for the ratio of the two. The stock library is not safe for
// several threads on one state, so its build runs the single-threaded cases only.
#include <engine/core/Array2D.h>
#include <engine/lua/EngineLuaObject.h>
#include <engine/lua/LuaMachine.h>

#include <benchmark/benchmark.h>
#include <tolua++.h>

#include <mutex>
#include <vector>

#ifdef BRK_BENCH_STOCK_LUA
// The stock library has no state lock: the engine's lock entries do nothing here.
extern "C" void luamutex_lock_ex(lua_State*) {}
extern "C" void luamutex_unlock_ex(lua_State*) {}
extern "C" int luamutex_trylock_ex(lua_State*) { return 1; }
#endif

int tolua_ENGINE_open(lua_State* L);

namespace {

using namespace QNL;

constexpr int maxThreads = 8;
constexpr int scriptCallsPerIteration = 100;

thread_local int benchThread = -1;

struct World {
    World() {
        lua_State* L = machine.getMainState();
        tolua_ENGINE_open(L);
        tolua_usertype(L, "BenchObject");
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        tolua_cclass(L, "BenchObject", "BenchObject", "", nullptr);
        lua_pop(L, 1);
        machine.initUdataRegistry();
        machine.doString(R"(
            function BenchObject:ping(a) return a end
            function nativeCalls(grid, n) local w = 0 for i = 1, n do w = w + grid:width() end return w end
        )");
        for (int i = 0; i < maxThreads; ++i) {
            threads.push_back(lua_newthread(L));
            luaL_ref(L, LUA_REGISTRYINDEX);
        }
        lua_settop(L, 0);
    }
    LuaMachine machine;
    std::vector<lua_State*> threads;
    Array2D<float> grid{16, 16};
};

World& world() {
    static World w;
    return w;
}

class BenchObject : public EngineLuaObject {
public:
    BenchObject() : EngineLuaObject("BenchObject") { initLuaObject(); }
    ~BenchObject() override { releaseLuaObject(); }
    LuaMachine* getLuaMachine() const override { return &world().machine; }
    lua_State* getLuaState() const override {
        return benchThread >= 0 ? world().threads[static_cast<size_t>(benchThread)] : world().machine.getMainState();
    }
};

BenchObject& sharedObject() {
    static BenchObject object;
    return object;
}

std::once_flag setupOnce;

void setup() {
    std::call_once(setupOnce, [] {
        world();
        sharedObject();
    });
}

// One script method called from native code through the object base (luaCall).
void BM_NativeToScriptMethodCall(benchmark::State& state) {
    setup();
    benchThread = state.threads() > 1 ? state.thread_index() : -1;
    BenchObject& object = sharedObject();
    int sum = 0;
    for (auto _ : state)
        sum += object.luaCall("ping", 1).toInt(0);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NativeToScriptMethodCall)->UseRealTime();
#ifndef BRK_BENCH_STOCK_LUA
BENCHMARK(BM_NativeToScriptMethodCall)->Threads(maxThreads)->UseRealTime();
#endif

// A script loop calling a bound native method (Array2D<float>:width()); one item per call.
void BM_ScriptToNativeBindingCall(benchmark::State& state) {
    setup();
    lua_State* L = state.threads() > 1 ? world().threads[static_cast<size_t>(state.thread_index())]
                                       : world().machine.getMainState();
    for (auto _ : state) {
        lua_getglobal(L, "nativeCalls");
        tolua_pushusertype(L, &world().grid, "Array2D<float>");
        lua_pushinteger(L, scriptCallsPerIteration);
        LuaMachine::protectedCall(L, 2, 1);
        benchmark::DoNotOptimize(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * scriptCallsPerIteration);
}
BENCHMARK(BM_ScriptToNativeBindingCall)->UseRealTime();
#ifndef BRK_BENCH_STOCK_LUA
BENCHMARK(BM_ScriptToNativeBindingCall)->Threads(maxThreads)->UseRealTime();
#endif

} // namespace

BENCHMARK_MAIN();
