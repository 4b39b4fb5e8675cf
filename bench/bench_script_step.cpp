// One simulation step of a settlement over the shipped building and citizen scripts, and the
// share of its time spent in bound calls and under the script state lock.
//
// The settlement: sixteen blocks of the world-run test's village on a flat land of 256 cells,
// each with three houses, a barn holding the materials of a house site, a woodcutter beside
// eight pines and twelve citizens (three builders, three woodcutters, six free hands): 192
// citizens in all. The shipped scripts give the orders (construction, carrying, felling) on
// every worker of the task manager, each on its own script thread. A warm-up of 20 s of game
// time sets the village to work; each iteration is one frame of 100 ms as the frame driver
// runs it (big-grid update, agents' grid, way searches, then the map's step).
//
// The timing of the step's parts: every bound C function of the state (class members,
// variables, operators and the package's global functions) is wrapped in a closure that times
// the outermost bound call of each thread, and the state lock's acquire and release (linked
// with --wrap) time how long each thread holds it. "bound %" and "lock %" are those totals
// against the step's wall time (summed over the threads: the lock is exclusive, the bound
// calls run on several threads at once but inside the lock). BM_ScriptStepPlain runs the same
// steps without the wrappers, for the cost of the measuring.
#include "bench/BenchWorkFolder.h"
#include "bench/BenchWorldSupport.h"
#include "tests/support/BuildingTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/NavigationTestSupport.h"
#include "tests/support/ScenePrefabs.h"

#include <Navigation/PathAgentManager.h>
#include <engine/jobs/TaskManager.h>
#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/config/GameInfo.h>
#include <game/config/ResourceSourceConfig.h>
#include <game/config/StartGameInfo.h>
#include <game/frame/FrameJobs.h>
#include <game/map/GameMap.h>
#include <game/terrain/ResourceGridBase.h>
#include <game/world/Game.h>
#include <game/world/GameResource.h>
#include <game/world/GameResourcesGrid.h>
#include <game/world/GameTime.h>
#include <game/world/StatusIcons.h>

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int64_t> lockHeldNs{0};
std::atomic<int64_t> boundNs{0};
std::atomic<int64_t> boundCalls{0};
std::atomic<bool> measuring{false};
thread_local Clock::time_point lockedAt;
thread_local int boundDepth = 0;

int64_t sinceNs(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

} // namespace

// The state lock's outermost acquire and last release go through these (see luauser.h).
extern "C" {
void __real_luamutex_lock_ex(lua_State* L);
void __real_luamutex_unlock_ex(lua_State* L);
int __real_luamutex_trylock_ex(lua_State* L);

void __wrap_luamutex_lock_ex(lua_State* L) {
    __real_luamutex_lock_ex(L);
    lockedAt = Clock::now();
}

int __wrap_luamutex_trylock_ex(lua_State* L) {
    const int taken = __real_luamutex_trylock_ex(L);
    if (taken)
        lockedAt = Clock::now();
    return taken;
}

void __wrap_luamutex_unlock_ex(lua_State* L) {
    if (measuring.load(std::memory_order_relaxed))
        lockHeldNs.fetch_add(sinceNs(lockedAt), std::memory_order_relaxed);
    __real_luamutex_unlock_ex(L);
}
}

namespace {

// Calls the bound function in upvalue 1; the outermost bound call of a thread is timed.
int timedBoundCall(lua_State* L) {
    const auto bound = reinterpret_cast<lua_CFunction>(lua_touserdata(L, lua_upvalueindex(1)));
    if (boundDepth > 0 || !measuring.load(std::memory_order_relaxed))
        return bound(L);
    struct Depth {
        Clock::time_point start = Clock::now();
        Depth() { ++boundDepth; }
        ~Depth() {
            --boundDepth;
            boundNs.fetch_add(sinceNs(start), std::memory_order_relaxed);
            boundCalls.fetch_add(1, std::memory_order_relaxed);
        }
    } depth;
    return bound(L);
}

bool wrapsKey(lua_State* L, int keyIndex) {
    if (lua_type(L, keyIndex) != LUA_TSTRING)
        return false;
    const std::string key = lua_tostring(L, keyIndex);
    // Lua's and tolua's own metamethods stay; the bound operators are ".add", ".call", ...
    return key.compare(0, 2, "__") != 0 && key != "tolua_ubox" && key != ".collector";
}

// Replaces the C functions of the table at the index (and of its ".get" and ".set" tables).
void wrapTable(lua_State* L, int table, std::set<const void*>& done, bool nested) {
    table = lua_gettop(L) + table + 1;
    if (!done.insert(lua_topointer(L, table)).second)
        return;
    std::vector<std::string> keys;
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        if (lua_iscfunction(L, -1) && wrapsKey(L, -2))
            keys.push_back(lua_tostring(L, -2));
        else if (nested && lua_istable(L, -1) && lua_type(L, -2) == LUA_TSTRING) {
            const std::string key = lua_tostring(L, -2);
            if (key == ".get" || key == ".set")
                wrapTable(L, -1, done, false);
        }
        lua_pop(L, 1);
    }
    for (const std::string& key : keys) {
        lua_getfield(L, table, key.c_str());
        lua_pushlightuserdata(L, reinterpret_cast<void*>(lua_tocfunction(L, -1)));
        lua_pushcclosure(L, timedBoundCall, 1);
        lua_setfield(L, table, key.c_str());
        lua_pop(L, 1);
    }
}

// Wraps the members of every bound class (tolua keeps their tables in the registry by name)
// and the globals that a plain state with Lua's libraries does not have.
size_t wrapBoundFunctions(lua_State* L) {
    std::set<std::string> stock;
    {
        lua_State* plain = luaL_newstate();
        luaL_openlibs(plain);
        lua_pushnil(plain);
        while (lua_next(plain, LUA_GLOBALSINDEX) != 0) {
            if (lua_type(plain, -2) == LUA_TSTRING)
                stock.insert(lua_tostring(plain, -2));
            lua_pop(plain, 1);
        }
        lua_close(plain);
    }
    QNL::LuaMutexGuard lock(L);
    std::set<const void*> done;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1))
            wrapTable(L, -1, done, true);
        lua_pop(L, 1);
    }
    std::vector<std::string> globals;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1) && !stock.count(lua_tostring(L, -2)))
            globals.push_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    for (const std::string& name : globals) {
        lua_getglobal(L, name.c_str());
        lua_pushlightuserdata(L, reinterpret_cast<void*>(lua_tocfunction(L, -1)));
        lua_pushcclosure(L, timedBoundCall, 1);
        lua_setglobal(L, name.c_str());
        lua_pop(L, 1);
    }
    return done.size() + globals.size();
}

constexpr uint32_t land = 256;
constexpr float ground = 2.5f;
constexpr uint64_t frameMs = 100;
constexpr uint64_t warmUpMs = 20000;

class ScriptStepVillage {
public:
    ScriptStepVillage() {
        namespace fs = std::filesystem;
        benchfolder::enter("bench_script_step");
        QNL::openLogFile();
        QNL::test::writeFile("scripts/main.lua", testsupport::noPavementScript);
        QNL::GameLuaMachine::processorCountOverride = QNL::TaskManager::getInstance()->workerCount + 1;
        QNL::test::startSession(*QNL::GameLuaMachine::getInstance());
        QNL::GameTime* clock = QNL::GameTime::getInstance();
        clock->time = 40 * QNL::LiveObject::seasonMs;
        clock->speedStage = 1;
        clock->scriptWeather = true;
        clock->scriptTemperature = 20.0f;
        clock->scriptRainFall = 0;
        clock->pause = false;
        QNL::Game::instance().getGameInfo().startGameInfo.disastersModeActive = false;
        QNL::initBuildingStatusIcons();
        QNL::initCitizenIcons();
        QNL::test::useShippedBuildingScripts();
        benchworld::runScript("bench_script_step", "require 'scripts/buildings' require 'scripts/citizens'");
        testsupport::setLandHeights(land, std::vector<float>(static_cast<size_t>(land) * land, ground));
        testsupport::buildOpenNavigation();
        for (int block = 0; block < 16; ++block)
            settle(D3DXVECTOR2(static_cast<float>(block % 4) * 60.0f + 4.0f, static_cast<float>(block / 4) * 60.0f + 4.0f));
        for (uint64_t ms = 0; ms < warmUpMs; ms += frameMs)
            frame();
    }

    static void frame() {
        QNL::GameTime::getInstance()->time += frameMs;
        QNL::jobBigResUpdate(static_cast<uint32_t>(frameMs));
        QNL::GameMap::getInstance()->getPathAgentManager()->updateGrid();
        QNL::jobPathfinderUpdate(0);
        QNL::gameUpdate(frameMs, frameMs);
    }

    size_t citizenCount() const { return citizens.size(); }

private:
    static std::shared_ptr<QNL::Building> built(const std::string& name, const D3DXVECTOR2& at) {
        std::shared_ptr<QNL::Building> building = QNL::GameMap::getInstance()->createBuilding(name, at, 0.0f, 1, 1);
        if (!building) {
            QLOG(0) << "bench_script_step: no " << name;
            std::abort();
        }
        building->instantlyBuild();
        return building;
    }

    // The world-run test's village with its corner at the origin.
    void settle(const D3DXVECTOR2& origin) {
        QNL::GameMap& map = *QNL::GameMap::getInstance();
        std::vector<std::shared_ptr<QNL::Building>> houses;
        for (const D3DXVECTOR2& at : {D3DXVECTOR2(14, 16), D3DXVECTOR2(20, 16), D3DXVECTOR2(14, 24)})
            houses.push_back(built("House", origin + at));
        std::shared_ptr<QNL::Building> barn = built("Barn", origin + D3DXVECTOR2(26, 26));
        built("Woodcutter", origin + D3DXVECTOR2(40, 36));
        for (int i = 0; i < 8; ++i)
            addGrownPine(origin.x + 46.0f + 3.0f * static_cast<float>(i % 4),
                                        origin.y + 40.0f + 4.0f * static_cast<float>(i / 4));
        std::shared_ptr<QNL::Building> site = map.createBuilding("House", origin + D3DXVECTOR2(26, 40), 0.0f, 1, 1);
        map.queueConstruction(site->getUID(), false);
        for (const auto& [name, amount] : site->getResourcesToBuilding())
            barn->setResourceCount(name, amount);
        const char* roles[] = {"builder", "builder", "builder", "woodcutter", "woodcutter", "woodcutter",
                               "",        "",        "",        "",           "",           ""};
        const QNL::HumanConfig& peasant = QNL::GameConfig::getInstance()->getHumanCfg("Peasant");
        for (int i = 0; i < 12; ++i) {
            QNL::Building* house = houses[static_cast<size_t>(i) % houses.size()].get();
            const D3DXVECTOR2 at = house->getPos();
            auto citizen = std::make_shared<QNL::Human>(true, 25, &peasant, "");
            citizen->initFromConfig(D3DXVECTOR3(at.x + 2.5f, ground, at.y + 0.5f * static_cast<float>(i / 3)));
            citizen->setSatiety(citizen->getSatietyMax());
            citizen->setWorkRole(roles[i]);
            citizen->setHouse(house);
            map.insertHuman(citizen);
            citizens.push_back(citizen);
        }
    }

    static void addGrownPine(float x, float y) {
        const QNL::ResourceSourceConfig& kind = QNL::GameConfig::getInstance()->getResourceSourceCfg("pine");
        QNL::GameResourceSource source(kind, kind.growTime);
        source.setPos(x, y);
        QNL::GameMap::getInstance()->bigResourceGrid->addResource(source);
    }

    testsupport::CodeMadePrefabs prefabs;
    std::vector<std::shared_ptr<QNL::Human>> citizens;
};

ScriptStepVillage& village() {
    static ScriptStepVillage made;
    return made;
}

void BM_ScriptStepPlain(benchmark::State& state) {
    village();
    for (auto _ : state)
        ScriptStepVillage::frame();
    state.counters["citizens"] = static_cast<double>(village().citizenCount());
}
BENCHMARK(BM_ScriptStepPlain)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_ScriptStepMeasured(benchmark::State& state) {
    village();
    static const size_t wrapped = wrapBoundFunctions(QNL::GameLuaMachine::getInstance()->getMainState());
    lockHeldNs = boundNs = boundCalls = 0;
    int64_t wallNs = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        measuring = true;
        ScriptStepVillage::frame();
        measuring = false;
        wallNs += sinceNs(start);
    }
    const double wall = static_cast<double>(wallNs);
    state.counters["bound %"] = 100.0 * static_cast<double>(boundNs.load()) / wall;
    state.counters["lock %"] = 100.0 * static_cast<double>(lockHeldNs.load()) / wall;
    state.counters["bound calls/step"] = static_cast<double>(boundCalls.load()) / static_cast<double>(state.iterations());
    state.counters["wrapped"] = static_cast<double>(wrapped);
}
BENCHMARK(BM_ScriptStepMeasured)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

BENCHMARK_MAIN();
