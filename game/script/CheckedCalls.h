// The script-facing forms of operations whose native form stops the program on a bad
// argument: here a script's mistake raises a Lua error (luaL_error) with the same text.
// Also the bodies of bound members that are no single native operation.
#pragma once

#include <engine/core/Array2D.h>
#include <game/save/MapInfo.h>
#include <game/script/Rect2Dint.h>
#include <game/world/ResourceStorage.h>
#include <plat/d3dx.h>

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <string>
#include <vector>

struct lua_State;

namespace pugi {
class xml_node;
}

namespace QNL {

class Action;
class ActionManager;
class Animal;
class BrushHandle;
class Building;
class BuildingArea;
class Game;
class GameInfo;
class GameLuaObject;
struct StartGameInfo;
class GameMap;
class GameResourceSource;
class Human;
struct AnimalConfig;
struct CraftConfig;
struct DiseaseConfig;
struct ResourceConfig;
struct EvolutionPrefab;
struct ResourceSourceConfig;
class LiveObject;
class Pivot;
class TaskScript;
class PlantCell;
struct PlantConfig;
struct TechnologyConfig;
struct TerramorphingCell;

// The building's cell at index, or a Lua error; a script that keeps it after the building is
// freed holds an invalid object.
int luaGetPlantCell(Building* building, uint32_t index, lua_State* L);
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
// Makes tool current; a tool Lua's collector owned (new_local, a call of the class) now
// belongs to the manager alone.
void luaSetAction(ActionManager* manager, Action* tool, lua_State* L);
void luaAddTaskWalkToLiveObject(LiveObject* object, LiveObject* target, std::string& animation, bool correct);
void luaAddTaskBindDonkey(LiveObject* object, unsigned int animal, bool bind);
void luaAddTaskKill(LiveObject* object, unsigned int target, unsigned int damage, unsigned int lootBuilding);
// The mining and picking tasks take a source as the map's searches hand it out (const).
void luaAddTaskMineResource(LiveObject* object, const GameResourceSource* source, const Building* building);
void luaAddTaskPickResource(LiveObject* object, const GameResourceSource* source);

// The map's members whose native form stops or divides by zero on a bad argument.
float luaMapTechnologiesBonus(const GameMap* map, uint32_t index, lua_State* L);
D3DXVECTOR2 luaMapRandomPosInRadius(const GameMap* map, const D3DXVECTOR2& centre, float radius, lua_State* L);

// The shared-pivots lock as scripts hold it: counted per thread, so an unlock without a
// lock raises a Lua error and a script error releases what the failed script still holds.
// A script waits for it (to lock, to add or remove a shared pivot) without the state lock.
void luaLockPivotsMutex(GameMap* map, lua_State* L);
void luaUnlockPivotsMutex(GameMap* map, lua_State* L);
Pivot luaMapAddSharedPivot(GameMap* map, std::string& name, const D3DXVECTOR3& position,
                           const D3DXVECTOR3& direction, lua_State* L);
bool luaMapRemoveSharedPivot(GameMap* map, std::string& name, const D3DXVECTOR3& position, lua_State* L);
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

// Building members without a native operation of their own.
void luaBuildingPlayConfigSound(const Building* building);
void luaBuildingPlaySound(Building* building, std::string& name);
void luaBuildingRefreshResStatistic(Building* building, std::string& name);
bool luaBuildingCanExtractResource(const Building* building);
void luaBuildingExtractResource(Building* building);
// The pivots whose names begin with the prefix, shared with the script.
int luaBuildingGetPivots(const Building* building, std::string& prefix, lua_State* L);
// The way at the index or with the uid, shared with the script (nil for none).
int luaBuildingGetTransportWay(Building* building, unsigned int index, lua_State* L);
int luaBuildingGetTransportWayByUID(Building* building, ObjectUID uid, lua_State* L);
ResourceList luaBuildingNeedResourcesToBuild(Building* building);
D3DXVECTOR2 luaBuildingModelOffsetDefault(const Building* building);
// The building's own area; a script that keeps it after the building is freed holds an
// invalid object.
int luaBuildingGetArea(const Building* building, lua_State* L);
const AnimalConfig* luaBuildingGetAnimalCfg(const Building* building);
unsigned int luaBuildingExpeditionTime(const Building* building);
void luaBuildingSetHarvestCount(Building* building, unsigned int count);
void luaBuildingDigOut(Building* building, lua_State* L);
// The const script forms of members whose native forms fill a cache or log.
D3DXVECTOR3 luaBuildingPos3D(const Building* building);
void luaBuildingLogUI(const Building* building, std::string& text, unsigned int kind, unsigned int colour);
Pivot luaBuildingFreeWorkerPivot(const Building* building, std::string& prefix, Human* citizen);
// The occupant at index as its class, nil past the end or when it is gone.
Human* luaBuildingWorker(const Building* building, unsigned int index);
Human* luaBuildingVisitor(const Building* building, unsigned int index);
Animal* luaBuildingAnimal(const Building* building, unsigned int index);
bool luaStorageDepositResource(ResourceStorage* storage, std::string& name, unsigned int count);
// The storage's own setResourceCount: a living object's goes through its script form.
void luaStorageSetResourceCount(ResourceStorage* storage, std::string& name, unsigned int count, lua_State* L);
bool luaStorageCanDepositResource(const ResourceStorage* storage, std::string& name, unsigned int count);

// Living-object members without a native operation of their own.
bool luaLiveObjectAnimationFinish(const LiveObject* object);
bool luaLiveObjectInsideBuilding(const LiveObject* object, Building* building);
D3DXVECTOR3 luaLiveObjectMeshPos(const LiveObject* object);
bool luaLiveObjectCanWalk(const LiveObject* object, const D3DXVECTOR3& point, int unused);
void luaLiveObjectRemoveModel(LiveObject* object, std::string& name);

// Map members without a native operation of their own; the user maps raise a Lua error for
// an eleventh grid.
bool luaMapHaveStrangers(const GameMap* map);
Human* luaMapSpawnHuman(GameMap* map, std::string name, const D3DXVECTOR3& position, bool flag, unsigned int age,
                        lua_State* L);
Animal* luaMapSpawnAnimal(GameMap* map, std::string name, const D3DXVECTOR3& position, unsigned int age, lua_State* L);
LiveObject* luaMapGetLiveObject(const GameMap* map, unsigned int id);
void luaMapClearPlace(GameMap* map, const BuildingArea& area);
void luaMapCreateLiveObjectOnUpdate(GameMap* map, unsigned int kind, std::string& name, bool male, unsigned int age,
                                    const D3DXVECTOR3& position, unsigned int home, bool survival);
void luaMapAddNewResource(GameMap* map, const D3DXVECTOR2& position, std::string& name, unsigned int count,
                          lua_State* L);
void luaMapAddNewResourceTurned(GameMap* map, const D3DXVECTOR2& position, std::string& name, unsigned int count,
                                float angle, lua_State* L);
Building* luaMapNearestBarnToDeposit(const GameMap* map, Human* citizen, const D3DXVECTOR2& point, std::string& resource,
                                     unsigned int amount, bool needsFreePlace, Building* excluded);
Building* luaMapNearestBarnWithRes(const GameMap* map, Human* citizen, const D3DXVECTOR2& point, std::string& resource,
                                   bool needsFreePlace, bool unused, float radius);
void luaMapRemoveBuildingOnUpdate(GameMap* map, Building* building);
void luaMapRefreshStatisticHeatMap(GameMap* map, std::string resource, int days);
// Pushes a collected copy of the new brush's handle.
int luaMapLoadPrefab(GameMap* map, std::string& prefab, const D3DXVECTOR3& position, bool randomRotation, float angle,
                     float scale, lua_State* L);
void luaMapSetBrushTransform(GameMap* map, BrushHandle& brush, const glm::mat4& matrix);
void luaMapSetTerrainHeight(GameMap* map, int x, int y, float height);
unsigned int luaMapOreAmount(GameMap* map, int x, int y);
unsigned int luaMapStoneAmount(GameMap* map, int x, int y);
unsigned int luaMapClayAmount(GameMap* map, int x, int y);
D3DXVECTOR2 luaMapStartPoint(GameMap* map);
bool luaMapLandscapeAvailable(const GameMap* map);
Array2D<uint8_t>* luaMapCreateUserMap(GameMap* map, std::string& name, lua_State* L);
Array2D<uint8_t>* luaMapGetUserMap(const GameMap* map, std::string& name);
void luaMapSetCellType(GameMap* map, int x, int y, int type);
// The map's list queries and loot with the script's order of arguments.
int luaMapFindBuildingsWithWorkState(const GameMap* map, const D3DXVECTOR2& point, float radius, unsigned int state,
                                     lua_State* L);
int luaMapFindBuildingsWithType(const GameMap* map, const D3DXVECTOR2& point, float radius, int type, lua_State* L);
int luaMapFindBuildingsWithProfession(const GameMap* map, const D3DXVECTOR2& point, float radius,
                                      std::string& profession, lua_State* L);
void luaMapCreateLoot(GameMap* map, const D3DXVECTOR2& position, std::string& animal, float amount, uint32_t hunter,
                      uint32_t holder);
void luaMapCreateLootInBuilding(GameMap* map, std::string& animal, float amount, uint32_t building);
// Whether a building fits centred on the cell: the configuration's footprint turned by the
// quarter turns, or with a width or length a sizable building of that size. False for an
// unknown name, a size below one cell or a footprint off the map.
bool luaMapCanBuild(GameMap* map, std::string& name, int x, int y, int rotation, int width, int length);
// Building creation as scripts ask for it, without and with a save node; a position off the
// map gives nil with a level-2 line.
Building* luaMapCreateBuilding(GameMap* map, std::string& name, float x, float y, float angle, int width, int length,
                               std::vector<TerramorphingCell>* cells, unsigned int uid);
Building* luaMapCreateBuildingFromNode(GameMap* map, std::string& name, float x, float y, float angle, int width,
                                       int length, std::vector<TerramorphingCell>* cells, unsigned int uid,
                                       pugi::xml_node node, unsigned int version);

// The game information's members whose native form stops on a land size other than 512,
// 1024 or 2048, on an unknown resource or on a category without limit; here nothing changes
// and the same text is a Lua error.
void luaGameInfoSetStartGameInfo(GameInfo* info, const StartGameInfo& start, lua_State* L);
void luaGameInfoSetLandSize(GameInfo* info, unsigned int size, lua_State* L);
void luaGameInfoCheckLandSize(GameInfo* info, lua_State* L);
unsigned int luaGameInfoResourceLimit(const GameInfo* info, std::string& name, lua_State* L);
void luaGameInfoSetResourceLimit(GameInfo* info, std::string& name, unsigned int limit, lua_State* L);
unsigned int luaGameInfoCategoryLimit(const GameInfo* info, std::string& category, lua_State* L);
unsigned int luaGameInfoCategoryLimitStored(const GameInfo* info, std::string& category, lua_State* L);
bool luaGameIsResourceLimitReached(const Game* game, const std::string& name, lua_State* L);
// New tables of name and flag: blocked resources, available plants, trees and animals.
int luaGameInfoBlockStates(const GameInfo* info, lua_State* L);
int luaGameInfoAvailablePlants(const GameInfo* info, lua_State* L);
int luaGameInfoAvailableTrees(const GameInfo* info, lua_State* L);
int luaGameInfoAvailableAnimals(const GameInfo* info, lua_State* L);

// An integer point divided by n; a divisor of 0 is a Lua error.
Pos2Dint luaPos2DintDivide(lua_State* L, const Pos2Dint& point, int n);
// Reads a custom map options file into info (MapInfo::loadFromFile); false on failure.
bool luaMapInfoLoadFromFile(MapInfo* info, const std::string& path, lua_State* L);

// Area members that answer from the corners, the bounding box or the cell rectangle.
bool luaBuildingAreaContainPoint(const BuildingArea* area, float x, float y);
unsigned int luaBuildingAreaWidthCells(const BuildingArea* area);
unsigned int luaBuildingAreaLengthCells(const BuildingArea* area);
bool luaBuildingAreaInsideArea(const BuildingArea* area, float x, float y);
bool luaBuildingAreaIntersectAABB(const BuildingArea* area, float minX, float minY, float maxX, float maxY);
Rect2Dint luaBuildingAreaCellsArea(const BuildingArea* area);
D3DXVECTOR2 luaBuildingAreaPt1(const BuildingArea* area);
D3DXVECTOR2 luaBuildingAreaPt2(const BuildingArea* area);
D3DXVECTOR2 luaBuildingAreaPt3(const BuildingArea* area);
D3DXVECTOR2 luaBuildingAreaPt4(const BuildingArea* area);

// An unknown animal configuration is logged with the script's line; the building is left
// without one and the script goes on.
void luaBuildingSetAnimalCfg(Building* building, std::string& name, lua_State* L);
// The script forms of the calls that stop on an unknown configuration, resource, buff or
// animation name: a Lua error with the native log text, and nothing changes.
void luaBuildingAddBuff(Building* building, std::string& name, lua_State* L);
void luaLiveObjectAddBuff(LiveObject* object, std::string& name, lua_State* L);
void luaLiveObjectSetResourceCount(LiveObject* object, std::string& name, unsigned int count, lua_State* L);
bool luaLiveObjectDepositResource(LiveObject* object, std::string& name, unsigned int count, lua_State* L);
bool luaLiveObjectCanDepositResource(const LiveObject* object, std::string& name, unsigned int count, lua_State* L);
void luaLiveObjectPlayAnim(LiveObject* object, std::string& name, bool fromStart, lua_State* L);
void luaLiveObjectPlayAnimOnce(LiveObject* object, std::string& name, lua_State* L);
// The model calls of an object without a skeleton are a Lua error.
void luaLiveObjectChangePrefab(LiveObject* object, std::string& name, lua_State* L);
void luaLiveObjectAttachModel(LiveObject* object, std::string& name, std::string& prefab, lua_State* L);
std::vector<std::string> luaAnimalGetAnimations(const Animal* animal, std::string& kind, lua_State* L);
const AnimalConfig& luaGetAnimalCfg(std::string& name, lua_State* L);
const ResourceSourceConfig& luaGetResourceSourceCfg(std::string& name, lua_State* L);
const DiseaseConfig& luaGetDiseaseCfg(std::string& name, lua_State* L);
const ResourceConfig& luaGetResourceCfg(std::string& name, lua_State* L);
const CraftConfig& luaGetCraftConfig(std::string& name, lua_State* L);
std::string luaGetResourceLocalizeKey(std::string& name, lua_State* L);
// getTechnologyName: an index at or beyond the number of technologies is a Lua error.
std::string luaGetTechnologyName(unsigned int index, lua_State* L);

// More calls that stop on an unknown skeleton, script method, resource, task class or on a
// building without its statistic callbacks: a Lua error with the native log text.
void luaLiveObjectInitSkeleton(LiveObject* object, std::string& name, lua_State* L);
bool luaHumanDoScript(Human* human, const std::string& method, lua_State* L);
void luaHumanSetDressType(Human* human, const std::string& type, lua_State* L);
void luaHumanSetToolType(Human* human, const std::string& type, lua_State* L);
void luaHumanPlayerTakeResource(Human* human, unsigned int pileUid, const std::string& resource, unsigned int count,
                                bool flag, lua_State* L);
void checkDrawBuildingStatistic(GameLuaObject* building, bool flow, lua_State* L);
// getSignificantResStats: no object, or a flow query on a building without "isConsume".
void checkSignificantResStats(GameLuaObject* building, bool flow, lua_State* L);


// A prefab of a configuration record by index; an index past the list is a Lua error.
std::string luaAnimalConfigPrefab(const AnimalConfig* config, unsigned int index, lua_State* L);
const EvolutionPrefab& luaResourceSourceConfigPrefab(const ResourceSourceConfig* config, unsigned int index,
                                                     lua_State* L);

} // namespace QNL
