#include "game/script/CheckedCalls.h"

#include <engine/core/FS.h>
#include <engine/gui/GUIManager.h>
#include <game/buildings/Building.h>
#include <game/config/CraftConfig.h>
#include <game/config/GameConfig.h>
#include <game/map/GameMap.h>
#include <game/world/Game.h>
#include <game/script/BindingConversions.h>
#include <game/script/ShareToScripts.h>
#include <game/world/LiveObject.h>
#include <game/citizens/TaskScript.h>

#include <lua.hpp>

#include <random>

namespace QNL {

PlantCell* luaGetPlantCell(Building* building, uint32_t index, lua_State* L) {
    if (index >= building->GetPlantCellCount())
        luaL_error(L, "Error! Byuding have not cell with index: %d", static_cast<int>(index));
    return building->GetPlantCell(index);
}

int luaLiveObjectGetBrush(const LiveObject* object, uint32_t index, lua_State* L) {
    if (index >= object->getBrushesCount())
        luaL_error(L, "ERROR! Bad idx getBrush in LiveObject");
    pushOwnedBrushHandle(L, object->getBrush(index));
    return lua_gettop(L);
}

float luaGetTechnologyBonus(const TechnologyConfig* config, int index, lua_State* L) {
    if (index < 0 || index >= TECHNOLOGY_BONUS_COUNT)
        luaL_error(L, "Error! Bad technology number");
    return config->getBonus(index);
}

D3DXVECTOR3 luaVec3Normalize(const D3DXVECTOR3& v, lua_State* L) {
    if (v.x * v.x + v.y * v.y + v.z * v.z <= 1.1920929e-7f)
        luaL_error(L, "ERROR! Vec3Normalize use with null vector");
    return Vec3Normalize(v);
}

const PlantConfig& luaGetPlantCfg(std::string& name, lua_State* L) {
    const GameConfig* config = GameConfig::getInstance();
    if (!config->plantCfgs || !config->plantCfgs->count(name))
        luaL_error(L, "plant not found [%s]", name.c_str());
    return config->getPlantCfg(name);
}

namespace {

// The path getAbsPath gives, or a Lua error when neither path exists.
std::string checkedAbsPath(const std::string& name, const std::string& folder, lua_State* L) {
    const std::string joined = folder + "/" + name;
    if (!FS::fileExists(std::wstring(joined.begin(), joined.end())) &&
        !FS::fileExists(std::wstring(name.begin(), name.end())))
        luaL_error(L, "file not found: %s", name.c_str());
    return getAbsPath(name, folder);
}

} // namespace

std::string luaGetAbsPath(std::string name, std::string folder, lua_State* L) {
    return checkedAbsPath(name, folder, L);
}

bool luaLoadSchemeFile(std::string name, std::string folder, lua_State* L) {
    checkedAbsPath(name, folder, L);
    return loadSchemeFile(name, folder);
}

bool luaLoadImagesetFile(std::string name, std::string folder, lua_State* L) {
    checkedAbsPath(name, folder, L);
    return loadImagesetFile(name, folder);
}

bool luaBuildingEnter(Building* building, LiveObject* object, lua_State* L) {
    if (!object)
        luaL_error(L, "Building:enter: nil object");
    return building->enter(object);
}

void luaBuildingExit(Building* building, LiveObject* object, lua_State* L) {
    if (!object)
        luaL_error(L, "Building:exit: nil object");
    building->exit(object);
}

void luaAddScriptTask(LiveObject* object, TaskScript* task, lua_State* L) {
    if (!task)
        luaL_error(L, "LiveObject:addScriptTask: nil task");
    object->addScriptTask(task);
}

float luaMapTechnologiesBonus(const GameMap* map, uint32_t index, lua_State* L) {
    if (index >= TECHNOLOGY_BONUS_COUNT)
        luaL_error(L, "Error! Bad technology number");
    return map->getTechnologiesBonus(index);
}

D3DXVECTOR2 luaMapRandomPosInRadius(const GameMap* map, const D3DXVECTOR2& centre, float radius, lua_State* L) {
    if (!(radius >= 0.5f))
        luaL_error(L, "getRandomPosInRadius: radius %f below 0.5", static_cast<double>(radius));
    return map->getRandomPosInRadius(centre, radius);
}

namespace checkedcalls {

// The pivot locks the scripts of this thread hold and the map they were taken on.
thread_local uint32_t pivotLocksHeld = 0;
thread_local GameMap* pivotLocksMap = nullptr;

} // namespace checkedcalls

void luaLockPivotsMutex(GameMap* map, lua_State* L) {
    if (checkedcalls::pivotLocksHeld > 0 && checkedcalls::pivotLocksMap != map)
        luaL_error(L, "lockPivotsMutex: the pivots of another map are locked");
    map->lockPivotsMutex();
    checkedcalls::pivotLocksMap = map;
    ++checkedcalls::pivotLocksHeld;
}

void luaUnlockPivotsMutex(GameMap* map, lua_State* L) {
    if (checkedcalls::pivotLocksHeld == 0 || checkedcalls::pivotLocksMap != map)
        luaL_error(L, "unlockPivotsMutex without lockPivotsMutex");
    map->unlockPivotsMutex();
    if (--checkedcalls::pivotLocksHeld == 0)
        checkedcalls::pivotLocksMap = nullptr;
}

uint32_t scriptPivotLocksHeld() {
    return checkedcalls::pivotLocksHeld;
}

namespace checkedcalls {

void releasePivotLocksDownTo(uint32_t count) {
    for (; pivotLocksHeld > count; --pivotLocksHeld)
        pivotLocksMap->unlockPivotsMutex();
    if (pivotLocksHeld == 0)
        pivotLocksMap = nullptr;
}

// Calls the original function (upvalue 1) with the arguments and releases on failure.
int guardedProtectedCall(lua_State* L) {
    const uint32_t before = pivotLocksHeld;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    if (!lua_toboolean(L, 1))
        releasePivotLocksDownTo(before);
    return lua_gettop(L);
}

void wrapProtectedCall(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, &guardedProtectedCall, 1);
    lua_setglobal(L, name);
}

} // namespace checkedcalls

void installPivotLockRelease(lua_State* L) {
    checkedcalls::wrapProtectedCall(L, "pcall");
    checkedcalls::wrapProtectedCall(L, "xpcall");
}

unsigned int luaBuildingResourceStored(const Building* building, std::string& name) {
    return building->getResourceCount(name);
}

unsigned int luaBuildingResourceFree(const Building* building, std::string& name) {
    const int64_t count = building->getResourceCount(name);
    if (count == 0)
        return 0;
    const int64_t free = count + building->getPickReservation(name);
    return free < 1 ? 0u : static_cast<unsigned int>(free);
}

void luaMapRandReset(GameMap* map) {
    map->getScriptRandom().seed(Game::instance().getGameInfo().getStartGameInfo().generationCode);
}

void luaMapRandSeed(GameMap* map, int seed) {
    map->getScriptRandom().seed(static_cast<uint32_t>(seed));
}

int luaMapRand(GameMap* map, int low, int high) {
    if (high <= low)
        return low;
    return std::uniform_int_distribution<int>(low, high)(map->getScriptRandom());
}

} // namespace QNL
