// The script-facing forms of operations whose native form stops the program on a bad
// argument: here a script's mistake raises a Lua error (luaL_error) with the same text.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>
#include <string>

struct lua_State;

namespace QNL {

class Building;
class GameMap;
class LiveObject;
class TaskScript;
class PlantCell;
struct PlantConfig;
struct TechnologyConfig;

PlantCell* luaGetPlantCell(Building* building, uint32_t index, lua_State* L);
// Pushes a collected copy of brush number index.
int luaLiveObjectGetBrush(const LiveObject* object, uint32_t index, lua_State* L);
float luaGetTechnologyBonus(const TechnologyConfig* config, int index, lua_State* L);
D3DXVECTOR3 luaVec3Normalize(const D3DXVECTOR3& v, lua_State* L);
const PlantConfig& luaGetPlantCfg(std::string& name, lua_State* L);
std::string luaGetAbsPath(std::string name, std::string folder, lua_State* L);
bool luaLoadSchemeFile(std::string name, std::string folder, lua_State* L);
bool luaLoadImagesetFile(std::string name, std::string folder, lua_State* L);

// Occupants and script tasks: a nil object is a script's mistake.
bool luaBuildingEnter(Building* building, LiveObject* object, lua_State* L);
void luaBuildingExit(Building* building, LiveObject* object, lua_State* L);
void luaAddScriptTask(LiveObject* object, TaskScript* task, lua_State* L);

// The map's members whose native form stops or divides by zero on a bad argument.
float luaMapTechnologiesBonus(const GameMap* map, uint32_t index, lua_State* L);
D3DXVECTOR2 luaMapRandomPosInRadius(const GameMap* map, const D3DXVECTOR2& centre, float radius, lua_State* L);

// The shared-pivots lock as scripts hold it: counted per thread, so an unlock without a
// lock raises a Lua error and a script error releases what the failed script still holds.
void luaLockPivotsMutex(GameMap* map, lua_State* L);
void luaUnlockPivotsMutex(GameMap* map, lua_State* L);
uint32_t scriptPivotLocksHeld();

// A building's stored count of a resource, and what of it is free to take: 0 when none is
// stored, else the count less the taking reservations, at least 0.
unsigned int luaBuildingResourceStored(const Building* building, std::string& name);
unsigned int luaBuildingResourceFree(const Building* building, std::string& name);

// The map's script generator: reseeded with the level's generation code, with a seed, and
// one uniform draw of low..high (a reversed range gives low).
void luaMapRandReset(GameMap* map);
void luaMapRandSeed(GameMap* map, int seed);
int luaMapRand(GameMap* map, int low, int high);
// Replaces the state's pcall and xpcall with forms that, when the call fails, release the
// pivot locks the failed call took and still holds.
void installPivotLockRelease(lua_State* L);

} // namespace QNL
