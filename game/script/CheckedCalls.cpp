#include "game/script/CheckedCalls.h"

#include <engine/core/FS.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>
#include <engine/lua/LuaMachine.h>
#include <engine/lua/LuaStackValue.h>
#include <engine/scene/BrushHandle.h>
#include <engine/scene/CharacterDescription.h>
#include <engine/scene/SkeletalCharacter.h>
#include <game/citizens/Human.h>
#include <game/config/BuildingConfig.h>
#include <game/render/Landscape.h>
#include <game/script/LuaGlobalFuncs.h>
#include <game/world/Animal.h>
#include <engine/gui/GUIManager.h>
#include <game/buildings/Building.h>
#include <game/buildings/Pivot.h>
#include <game/config/CraftConfig.h>
#include <game/config/DiseaseConfig.h>
#include <game/config/ResourceConfig.h>
#include <game/config/GameConfig.h>
#include <game/actions/ActionManager.h>
#include <game/actions/ActionPavement.h>
#include <game/actions/ActionSizableBuilding.h>
#include <game/buildings/TerramorphingCell.h>
#include <game/terrain/BuildPlaceChecker.h>
#include <Navigation/PathfindingA.h>
#include <game/actions/BuildingArea.h>
#include <game/config/GameInfo.h>
#include <game/config/AnimalConfig.h>
#include <game/config/ResourceSourceConfig.h>
#include <game/map/GameMap.h>
#include <game/world/Game.h>
#include <game/script/BindingConversions.h>
#include <game/script/ShareToScripts.h>
#include <game/world/LiveObject.h>
#include <game/citizens/TaskScript.h>

#include <lua.hpp>
#include <pugixml.hpp>
#include <tolua++.h>

#include <boost/random/uniform_int_distribution.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <engine/core/RandomStream.h>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace QNL {

int luaGetPlantCell(Building* building, uint32_t index, lua_State* L) {
    if (index >= building->GetPlantCellCount())
        luaL_error(L, "Error! Byuding have not cell with index: %d", static_cast<int>(index));
    pushMemberUserType(L, building->GetPlantCell(index), "PlantCell");
    return lua_gettop(L);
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

namespace checkedcalls {

// A Lua error "<text><name>]" when the table has no entry of the name.
template <class Table> void checkName(const Table* table, const std::string& name, const char* text, lua_State* L) {
    if (!table || !table->count(name))
        luaL_error(L, "%s%s]", text, name.c_str());
}

// A Lua error when the object has no skeleton or its skeleton no animation of the name.
void checkAnimation(const LiveObject* object, const std::string& name, lua_State* L) {
    const SkeletalCharacter* character = object->getSkeleton();
    if (!character)
        luaL_error(L, "No skeleton to play animation [%s]", name.c_str());
    for (size_t i = 0; i < character->getLinesCount(); ++i)
        if (character->getLine(i).name == name)
            return;
    luaL_error(L, "No animation named [%s]", name.c_str());
}

} // namespace checkedcalls

void luaBuildingSetAnimalCfg(Building* building, std::string& name, lua_State* L) {
    const AnimalCfgs* kinds = GameConfig::getInstance()->animalCfgs;
    // Not a script error: the line of the script goes into the log and the building is left
    // without animals.
    if (name.empty() ? building->animalCfg == nullptr : (!kinds || !kinds->count(name))) {
        luaL_where(L, 1);
        QLOG(3) << lua_tostring(L, -1) << "setAnimalCfg('" << name << "'): no such animal configuration";
        lua_pop(L, 1);
    }
    building->setAnimalCfg(name);
}

void luaBuildingAddBuff(Building* building, std::string& name, lua_State* L) {
    checkedcalls::checkName(GameConfig::getInstance()->buffCfgs, name, "buff not found [", L);
    building->addBuff(name);
}

void luaLiveObjectAddBuff(LiveObject* object, std::string& name, lua_State* L) {
    checkedcalls::checkName(GameConfig::getInstance()->buffCfgs, name, "buff not found [", L);
    object->addBuff(name);
}

void luaLiveObjectSetResourceCount(LiveObject* object, std::string& name, unsigned int count, lua_State* L) {
    checkedcalls::checkName(GameConfig::getInstance()->resourceCfgs, name, "resource not found [", L);
    object->setResourceCount(name, count);
}

bool luaLiveObjectDepositResource(LiveObject* object, std::string& name, unsigned int count, lua_State* L) {
    checkedcalls::checkName(GameConfig::getInstance()->resourceCfgs, name, "resource not found [", L);
    return luaStorageDepositResource(object, name, count);
}

bool luaLiveObjectCanDepositResource(const LiveObject* object, std::string& name, unsigned int count, lua_State* L) {
    checkedcalls::checkName(GameConfig::getInstance()->resourceCfgs, name, "resource not found [", L);
    return luaStorageCanDepositResource(object, name, count);
}

void luaLiveObjectPlayAnim(LiveObject* object, std::string& name, bool fromStart, lua_State* L) {
    checkedcalls::checkAnimation(object, name, L);
    object->playAnim(name, fromStart);
}

void luaLiveObjectPlayAnimOnce(LiveObject* object, std::string& name, lua_State* L) {
    checkedcalls::checkAnimation(object, name, L);
    object->playAnimOnce(name);
}

void luaLiveObjectChangePrefab(LiveObject* object, std::string& name, lua_State* L) {
    if (!object->getSkeleton())
        luaL_error(L, "No skeleton to change the prefab [%s]", name.c_str());
    object->changePrefab(name);
}

void luaLiveObjectAttachModel(LiveObject* object, std::string& name, std::string& prefab, lua_State* L) {
    if (!object->getSkeleton())
        luaL_error(L, "No skeleton to attach the model [%s]", name.c_str());
    object->attachModel(name, prefab);
}

std::vector<std::string> luaAnimalGetAnimations(const Animal* animal, std::string& kind, lua_State* L) {
    const AnimalConfig* config = animal->getCfg();
    const std::vector<std::string>* list = nullptr;
    if (config && kind == "walk")
        list = &config->walkAnimations;
    else if (config && kind == "stay")
        list = &config->stayAnimation;
    else if (config && kind == "eat")
        list = &config->eatAnimations;
    else if (config && kind == "sleep")
        list = &config->sleepAnimation;
    else if (config && kind == "die")
        list = &config->dieAnimations;
    if (!list || list->empty())
        luaL_error(L, "ERROR! No animations [%s %s]", kind.c_str(), animal->getName().c_str());
    return *list;
}

const AnimalConfig& luaGetAnimalCfg(std::string& name, lua_State* L) {
    checkedcalls::checkName(GameConfig::getInstance()->animalCfgs, name, "animal not found [", L);
    return GameConfig::getInstance()->getAnimalCfg(name);
}

const ResourceSourceConfig& luaGetResourceSourceCfg(std::string& name, lua_State* L) {
    checkedcalls::checkName(GameConfig::getInstance()->resourceSourceCfgs, name, "resource source not found [", L);
    return GameConfig::getInstance()->getResourceSourceCfg(name);
}

const DiseaseConfig& luaGetDiseaseCfg(std::string& name, lua_State* L) {
    checkedcalls::checkName(GameConfig::getInstance()->diseaseCfgs, name, "disease not found [", L);
    return GameConfig::getInstance()->getDiseaseCfg(name);
}

const ResourceConfig& luaGetResourceCfg(std::string& name, lua_State* L) {
    checkedcalls::checkName(GameConfig::getInstance()->resourceCfgs, name, "resource not found [", L);
    return GameConfig::getInstance()->getResourceCfg(name);
}

const CraftConfig& luaGetCraftConfig(std::string& name, lua_State* L) {
    checkedcalls::checkName(GameConfig::getInstance()->craftCfgs, name, "craft not found [", L);
    return GameConfig::getInstance()->getCraftConfig(name);
}

std::string luaGetResourceLocalizeKey(std::string& name, lua_State* L) {
    checkedcalls::checkName(GameConfig::getInstance()->resourceCfgs, name, "resource not found [", L);
    return getResourceLocalizeKey(name);
}

std::string luaGetTechnologyName(unsigned int index, lua_State* L) {
    const GameConfig* config = GameConfig::getInstance();
    if (!config->technologyCfgs || index >= config->technologyCfgs->size())
        luaL_error(L, "technology num is too big");
    return config->getTechnologyName(index);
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
    // Widened as getAbsPath widens, so that both find the same files.
    const std::string joined = folder + "/" + name;
    if (!FS::fileExists(utf8ToWide(joined)) && !FS::fileExists(utf8ToWide(name)))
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

D3DXVECTOR3 luaBuildingPos3D(const Building* building) {
    return const_cast<Building*>(building)->getPos3D();
}

void luaBuildingLogUI(const Building* building, std::string& text, unsigned int kind, unsigned int colour) {
    const_cast<Building*>(building)->logUI(text, static_cast<int>(kind), static_cast<int>(colour));
}

Pivot luaBuildingFreeWorkerPivot(const Building* building, std::string& prefix, Human* citizen) {
    return const_cast<Building*>(building)->getFreeWorkerPivot(prefix, citizen);
}

Human* luaBuildingWorker(const Building* building, unsigned int index) {
    return dynamic_cast<Human*>(building->getWorker(index).get());
}

Human* luaBuildingVisitor(const Building* building, unsigned int index) {
    return dynamic_cast<Human*>(building->getVisitor(index).get());
}

Animal* luaBuildingAnimal(const Building* building, unsigned int index) {
    return dynamic_cast<Animal*>(building->getAnimal(index).get());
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
    // A task runs on the object it was made for, which it keeps a pointer to.
    if (task->getOwner() != object)
        luaL_error(L, "LiveObject:addScriptTask: the task was made for another object");
    object->addScriptTask(task);
}

void luaSetAction(ActionManager* manager, Action* tool, lua_State* L) {
    if (tool && tool != manager->getAction())
        releaseLuaOwnership(L, tool);
    manager->setAction(tool);
}

void luaAddTaskWalkToLiveObject(LiveObject* object, LiveObject* target, std::string& animation, bool correct) {
    object->addTaskWalkToLiveObject(animation, target, correct);
}

// Ids of the map's living objects and buildings; an unknown id or 0 gives no object.
void luaAddTaskBindDonkey(LiveObject* object, unsigned int animal, bool bind) {
    object->addTaskBindDonkey(luaMapGetLiveObject(GameMap::getInstance(), animal), bind);
}

void luaAddTaskKill(LiveObject* object, unsigned int target, unsigned int damage, unsigned int lootBuilding) {
    GameMap* map = GameMap::getInstance();
    object->addTaskKill(luaMapGetLiveObject(map, target), damage, lootBuilding ? map->getBuilding(lootBuilding) : nullptr);
}

// The tasks keep only the ids of the source and the building.
void luaAddTaskMineResource(LiveObject* object, const GameResourceSource* source, const Building* building) {
    object->addTaskMineResource(const_cast<GameResourceSource*>(source), const_cast<Building*>(building));
}

void luaAddTaskPickResource(LiveObject* object, const GameResourceSource* source) {
    object->addTaskPickResource(const_cast<GameResourceSource*>(source));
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

// The pivot lock for a script. Its holder may need the state lock before it lets go (to run
// the script that unlocks), so a wait for it runs without this thread's hold of the state lock.
void lockPivotsForScript(GameMap* map, lua_State* L) {
    if (map->tryLockPivotsMutex())
        return;
    const unsigned depth = luamutex_release_ex(L);
    try {
        map->lockPivotsMutex();
    } catch (...) {
        luamutex_restore_ex(L, depth);
        throw;
    }
    luamutex_restore_ex(L, depth);
}

template <class Change> auto withScriptPivotLock(GameMap* map, lua_State* L, Change&& change) {
    lockPivotsForScript(map, L);
    try {
        auto result = change();
        map->unlockPivotsMutex();
        return result;
    } catch (...) {
        map->unlockPivotsMutex();
        throw;
    }
}

} // namespace checkedcalls

void luaLockPivotsMutex(GameMap* map, lua_State* L) {
    if (checkedcalls::pivotLocksHeld > 0 && checkedcalls::pivotLocksMap != map)
        luaL_error(L, "lockPivotsMutex: the pivots of another map are locked");
    checkedcalls::lockPivotsForScript(map, L);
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

Pivot luaMapAddSharedPivot(GameMap* map, std::string& name, const D3DXVECTOR3& position,
                           const D3DXVECTOR3& direction, lua_State* L) {
    return checkedcalls::withScriptPivotLock(map, L, [&] { return map->addSharedPivot(name, position, direction); });
}

bool luaMapRemoveSharedPivot(GameMap* map, std::string& name, const D3DXVECTOR3& position, lua_State* L) {
    return checkedcalls::withScriptPivotLock(map, L, [&] { return map->removeSharedPivot(name, position); });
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

namespace {

// Scripts on several workers may draw from the map's generator at once.
std::mutex& scriptRandomLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

void luaMapRandReset(GameMap* map) {
    const uint32_t seed = Game::instance().getGameInfo().getStartGameInfo().generationCode;
    const std::lock_guard<std::mutex> lock(scriptRandomLock());
    map->getScriptRandom().seed(seed);
}

void luaMapRandSeed(GameMap* map, int seed) {
    const std::lock_guard<std::mutex> lock(scriptRandomLock());
    map->getScriptRandom().seed(static_cast<uint32_t>(seed));
}

int luaMapRand(GameMap* map, int low, int high) {
    if (high <= low)
        return low;
    const std::lock_guard<std::mutex> lock(scriptRandomLock());
    return boost::random::uniform_int_distribution<int>(low, high)(map->getScriptRandom());
}

} // namespace QNL

// --- bodies of bound members that are no single native operation ---

namespace QNL {

void luaBuildingPlayConfigSound(const Building* building) {
    const BuildingConfig* config = building->getConfig();
    if (building->getState() == BUILDING_BUILT && config && !config->sound.empty())
        playSound2D(config->sound);
}

void luaBuildingPlaySound(Building* building, std::string& name) {
    std::string sound = name;
    playSound3D(sound, building->getPos3D());
}

void luaBuildingRefreshResStatistic(Building* building, std::string& name) {
    building->refreshResStatistic(name, building->getResourceCount(name));
}

namespace checkedcalls {

// The deposit of the building's kind at a cell; 0 outside the land or without a kind.
uint8_t depositAt(const Landscape& land, int32_t kind, uint32_t x, uint32_t y) {
    switch (kind) {
    case EXTRACT_ORE: return land.getOreDeposit(x, y);
    case EXTRACT_STONE: return land.getStoneDeposit(x, y);
    case EXTRACT_CLAY: return land.getClayDeposit(x, y);
    default: return 0;
    }
}

// The cells of the building's footprint inside the land that hold a deposit of its kind.
std::vector<std::pair<uint32_t, uint32_t>> depositCells(const Building* building) {
    std::vector<std::pair<uint32_t, uint32_t>> cells;
    const BuildingConfig* config = building->getConfig();
    const Landscape* land = GameMap::getInstance()->getLandscape();
    if (!config || !land)
        return cells;
    const int32_t size = land->getLandSize();
    const BuildingArea& area = building->area;
    for (int32_t y = std::max(area.y0, 0); y <= std::min(area.y1, size - 1); ++y)
        for (int32_t x = std::max(area.x0, 0); x <= std::min(area.x1, size - 1); ++x)
            if (area.containCell(x, y) &&
                depositAt(*land, config->extractDepositType, static_cast<uint32_t>(x), static_cast<uint32_t>(y)) != 0)
                cells.emplace_back(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    return cells;
}

} // namespace checkedcalls

bool luaBuildingCanExtractResource(const Building* building) {
    return !checkedcalls::depositCells(building).empty();
}

void luaBuildingExtractResource(Building* building) {
    const auto cells = checkedcalls::depositCells(building);
    Landscape* land = GameMap::getInstance()->getLandscape();
    if (cells.empty() || !land)
        return;
    const auto& [x, y] = cells[building->rand() % cells.size()];
    const int32_t kind = building->getConfig()->extractDepositType;
    const bool taken = kind == EXTRACT_ORE     ? land->extractOreDeposit(x, y)
                       : kind == EXTRACT_STONE ? land->extractStoneDeposit(x, y)
                                               : land->extractClayDeposit(x, y);
    if (taken)
        building->deposit({{kind == EXTRACT_ORE ? "ore" : kind == EXTRACT_STONE ? "stone" : "clay", 1u}});
}

namespace {

// The registry table, weak in its keys, that keeps per script object of a shared object a
// userdata with the shared pointer: the object lives at least as long as the script object.
const char* const sharedHoldersKey = "brk_shared_holders";
const char* const sharedHolderType = "brk_shared_holder";

int collectSharedHolder(lua_State* L) {
    static_cast<std::shared_ptr<void>*>(lua_touserdata(L, 1))->~shared_ptr();
    return 0;
}

// Pushes the object as a script object of the type that the script owns with its C++ owner:
// an object the owner drops stays readable, detached from it, while the script holds it. Nil
// for none.
void pushSharedUserType(lua_State* L, std::shared_ptr<void> object, const char* type) {
    if (!object) {
        lua_pushnil(L);
        return;
    }
    tolua_pushusertype(L, object.get(), type);
    lua_getfield(L, LUA_REGISTRYINDEX, sharedHoldersKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_createtable(L, 0, 1);
        lua_pushstring(L, "k");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, sharedHoldersKey);
    }
    lua_pushvalue(L, -2);
    lua_rawget(L, -2);
    const bool held = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!held) {
        lua_pushvalue(L, -2);
        new (lua_newuserdata(L, sizeof(std::shared_ptr<void>))) std::shared_ptr<void>(std::move(object));
        if (luaL_newmetatable(L, sharedHolderType)) {
            lua_pushcfunction(L, collectSharedHolder);
            lua_setfield(L, -2, "__gc");
        }
        lua_setmetatable(L, -2);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

} // namespace

int luaBuildingGetPivots(const Building* building, std::string& prefix, lua_State* L) {
    const std::vector<std::shared_ptr<Pivot>> pivots = const_cast<Building*>(building)->sharePivots(prefix);
    lua_createtable(L, static_cast<int>(pivots.size()), 0);
    for (size_t i = 0; i < pivots.size(); ++i) {
        pushSharedUserType(L, pivots[i], "Pivot");
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return lua_gettop(L);
}

int luaBuildingGetTransportWay(Building* building, unsigned int index, lua_State* L) {
    pushSharedUserType(L, building->shareTransportWay(index), "TransportWay");
    return lua_gettop(L);
}

int luaBuildingGetTransportWayByUID(Building* building, ObjectUID uid, lua_State* L) {
    pushSharedUserType(L, building->shareTransportWayByUID(uid), "TransportWay");
    return lua_gettop(L);
}

ResourceList luaBuildingNeedResourcesToBuild(Building* building) {
    const auto& needed = building->getResourcesToBuilding();
    return ResourceList(needed.begin(), needed.end());
}

D3DXVECTOR2 luaBuildingModelOffsetDefault(const Building* building) {
    const BuildingConfig* config = building->getConfig();
    return config ? config->modelCenter : D3DXVECTOR2(0.0f, 0.0f);
}

int luaBuildingGetArea(const Building* building, lua_State* L) {
    pushMemberUserType(L, const_cast<BuildingArea*>(&building->area), "const BuildingArea");
    return lua_gettop(L);
}

const AnimalConfig* luaBuildingGetAnimalCfg(const Building* building) { return building->animalCfg; }

unsigned int luaBuildingExpeditionTime(const Building* building) {
    return GameMap::getInstance()->getExpeditionTime(building->getUID());
}

void luaBuildingSetHarvestCount(Building* building, unsigned int count) { building->harvestCount = count; }

// A pavement site goes to construction (the map told), then the ground shaped
// under it and the vertices it shares with other buildings levelled alike.
void luaBuildingDigOut(Building* building, lua_State*) {
    building->setState(BUILDING_CONSTRUCTION);
    digOutPavement(*building);
    alignSharedTerramorphing(*building);
}

void luaStorageSetResourceCount(ResourceStorage* storage, std::string& name, unsigned int count, lua_State* L) {
    if (auto* object = dynamic_cast<LiveObject*>(storage))
        luaLiveObjectSetResourceCount(object, name, count, L);
    else
        storage->setResourceCount(name, count);
}

bool luaStorageDepositResource(ResourceStorage* storage, std::string& name, unsigned int count) {
    return storage->deposit({{name, count}});
}

bool luaStorageCanDepositResource(const ResourceStorage* storage, std::string& name, unsigned int count) {
    return storage->canDeposit({{name, count}});
}

bool luaLiveObjectAnimationFinish(const LiveObject* object) {
    const SkeletalCharacter* character = object->getSkeleton();
    const AnimationLine* line = character ? character->getCurrentLine() : nullptr;
    return line && line->duration() - line->time < 0.01f;
}

bool luaLiveObjectInsideBuilding(const LiveObject* object, Building* building) {
    return building && object->getInsideBuilding() == building;
}

D3DXVECTOR3 luaLiveObjectMeshPos(const LiveObject* object) {
    const SkeletalCharacter* character = object->getSkeleton();
    if (object->isVisible() && character) {
        const D3DXMATRIX& m = character->getWorldMatrix();
        return D3DXVECTOR3(m._41, m._42, m._43);
    }
    const D3DXVECTOR2 p = object->getPos();
    return D3DXVECTOR3(p.x, object->getHeight(), p.y);
}

bool luaLiveObjectCanWalk(const LiveObject* object, const D3DXVECTOR3& point, int) { return object->canWalk(point); }

void luaLiveObjectRemoveModel(LiveObject* object, std::string& name) {
    if (SkeletalCharacter* character = object->getSkeleton())
        character->removeModel(name);
}

bool luaMapHaveStrangers(const GameMap* map) { return !map->getStrangers().empty(); }

namespace {

// A spawn the map could not place (a position off the map or no number): nil and this line.
void logNotPlaced(const char* call, const std::string& name, const D3DXVECTOR3& position) {
    QLOG(2) << call << ": [" << name << "] not placed at [" << position.x << ", " << position.y << ", " << position.z
            << "]";
}

} // namespace

Human* luaMapSpawnHuman(GameMap* map, std::string name, const D3DXVECTOR3& position, bool flag, unsigned int age,
                        lua_State* L) {
    checkedcalls::checkName(GameConfig::getInstance()->humanCfgs, name, "human not found [", L);
    Human* human = map->spawnHuman(name, position, flag, age).get();
    if (!human)
        logNotPlaced("GameMap.spawnHuman", name, position);
    return human;
}

Animal* luaMapSpawnAnimal(GameMap* map, std::string name, const D3DXVECTOR3& position, unsigned int age, lua_State* L) {
    checkedcalls::checkName(GameConfig::getInstance()->animalCfgs, name, "animal not found [", L);
    Animal* animal = map->spawnAnimal(name, position, age).get();
    if (!animal)
        logNotPlaced("GameMap.spawnAnimal", name, position);
    return animal;
}

LiveObject* luaMapGetLiveObject(const GameMap* map, unsigned int id) {
    if (Human* human = map->getHuman(id))
        return human;
    return map->getAnimal(id);
}

void luaMapClearPlace(GameMap* map, const BuildingArea& area) {
    map->deleteSmallResources(area);
    map->deleteBigResources(area);
}

void luaMapCreateLiveObjectOnUpdate(GameMap* map, unsigned int kind, std::string& name, bool male, unsigned int age,
                                    const D3DXVECTOR3& position, unsigned int home, bool survival) {
    name = map->createLiveObjectOnUpdate(kind, name, male, age, position, home, survival);
}

// Without an angle: one of 256 steps of a full turn, from the C runtime's generator.
void luaMapAddNewResource(GameMap* map, const D3DXVECTOR2& position, std::string& name, unsigned int count,
                          lua_State* L) {
    checkedcalls::checkName(GameConfig::getInstance()->resourceSourceCfgs, name, "resource source not found [", L);
    const float angle = static_cast<float>(randomNumber() & 255) * 0.024543693f;
    map->addNewResource(position, name, count, angle);
}

void luaMapAddNewResourceTurned(GameMap* map, const D3DXVECTOR2& position, std::string& name, unsigned int count,
                                float angle, lua_State* L) {
    checkedcalls::checkName(GameConfig::getInstance()->resourceSourceCfgs, name, "resource source not found [", L);
    map->addNewResource(position, name, count, angle);
}

Building* luaMapNearestBarnToDeposit(const GameMap* map, Human* citizen, const D3DXVECTOR2& point, std::string& resource,
                                     unsigned int amount, bool needsFreePlace, Building* excluded) {
    return map->getNearestBarnToDeposit(citizen, point, resource, amount, excluded, needsFreePlace);
}

// The second flag is taken and not used by the search.
Building* luaMapNearestBarnWithRes(const GameMap* map, Human* citizen, const D3DXVECTOR2& point, std::string& resource,
                                   bool needsFreePlace, bool, float radius) {
    return map->getNearestBarnWithRes(citizen, point, radius, resource, needsFreePlace);
}

void luaMapRemoveBuildingOnUpdate(GameMap* map, Building* building) {
    if (building)
        map->removeBuildingOnUpdate(*building);
}

void luaMapRefreshStatisticHeatMap(GameMap* map, std::string resource, int days) {
    map->refreshStatisticHeatMap(days, resource);
}

int luaMapLoadPrefab(GameMap* map, std::string& prefab, const D3DXVECTOR3& position, bool randomRotation, float angle,
                     float scale, lua_State* L) {
    pushOwnedBrushHandle(L, map->loadPrefab(prefab, position, randomRotation, angle, scale));
    return lua_gettop(L);
}

void luaMapSetBrushTransform(GameMap*, BrushHandle& brush, const glm::mat4& matrix) {
    // A prefab that failed to load gave the script an empty handle; a removed brush has none.
    if (!brush.inUse())
        return;
    D3DXMATRIX world;
    std::memcpy(&world._11, &matrix[0][0], sizeof(float) * 16);
    brush.setTransform(world);
}

void luaMapSetTerrainHeight(GameMap* map, int x, int y, float height) {
    if (Landscape* land = map->getLandscape())
        land->setCellHeight(x, y, height);
}

namespace checkedcalls {

unsigned int depositAmount(GameMap* map, int x, int y, int32_t kind) {
    const Landscape* land = map->getLandscape();
    if (!land || static_cast<uint32_t>(x) >= land->getLandSize() || static_cast<uint32_t>(y) >= land->getLandSize())
        return 0;
    return depositAt(*land, kind, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}

} // namespace checkedcalls

unsigned int luaMapOreAmount(GameMap* map, int x, int y) { return checkedcalls::depositAmount(map, x, y, EXTRACT_ORE); }
unsigned int luaMapStoneAmount(GameMap* map, int x, int y) {
    return checkedcalls::depositAmount(map, x, y, EXTRACT_STONE);
}
unsigned int luaMapClayAmount(GameMap* map, int x, int y) { return checkedcalls::depositAmount(map, x, y, EXTRACT_CLAY); }

D3DXVECTOR2 luaMapStartPoint(GameMap* map) {
    const GameMap::StartPoint point = map->getStartPoint();
    return D3DXVECTOR2(static_cast<float>(point.x), static_cast<float>(point.y));
}

bool luaMapLandscapeAvailable(const GameMap* map) { return map->getLandscape() != nullptr; }

Array2D<uint8_t>* luaMapCreateUserMap(GameMap* map, std::string& name, lua_State* L) {
    if (!map->hasLandscape())
        return nullptr;
    if (!map->getUserMap(name)) {
        const size_t count = map->getUserMapNames().size();
        if (count >= 10)
            luaL_error(L, "ERROR! Too map user maps [%d], max 10", static_cast<int>(count));
        map->createUserMap(name);
    }
    return map->getUserMapGrid(name);
}

Array2D<uint8_t>* luaMapGetUserMap(const GameMap* map, std::string& name) {
    return const_cast<GameMap*>(map)->getUserMapGrid(name);
}

void luaMapSetCellType(GameMap* map, int x, int y, int type) {
    if (PathfindingA* finder = map->getPathfinder())
        finder->setCellType(x, y, static_cast<uint8_t>(type));
}

int luaMapFindBuildingsWithWorkState(const GameMap* map, const D3DXVECTOR2& point, float radius, unsigned int state,
                                     lua_State* L) {
    return map->luaFindBuildingsWithWorkState(state, point, radius, L);
}

int luaMapFindBuildingsWithType(const GameMap* map, const D3DXVECTOR2& point, float radius, int type, lua_State* L) {
    return map->luaFindBuildingsWithType(type, point, radius, L);
}

int luaMapFindBuildingsWithProfession(const GameMap* map, const D3DXVECTOR2& point, float radius,
                                      std::string& profession, lua_State* L) {
    return map->luaFindBuildingsWithProfession(profession, point, radius, L);
}

void luaMapCreateLoot(GameMap* map, const D3DXVECTOR2& position, std::string& animal, float amount, uint32_t hunter,
                      uint32_t holder) {
    map->createLoot(position, animal, hunter, holder, amount);
}

void luaMapCreateLootInBuilding(GameMap* map, std::string& animal, float amount, uint32_t building) {
    map->createLootInBuilding(animal, building, amount);
}

bool luaMapCanBuild(GameMap* map, std::string& name, int x, int y, int rotation, int width, int length) {
    const GameConfig* config = GameConfig::getInstance();
    if (!config->hasBuildingCfg(name)) {
        QLOG(2) << "build not found [" << name << "]";
        return false;
    }
    if (width == 0 && length == 0)
        return map->canBuild(name, x, y, static_cast<uint32_t>(rotation)) == 0;
    if (width <= 0 || length <= 0)
        return false;
    const BuildingConfig& building = config->getBuildingCfg(name);
    // Worked out wide: a rectangle beyond the integer range is off the land.
    const int64_t x0 = int64_t{x} - width / 2, y0 = int64_t{y} - length / 2;
    const int64_t x1 = x0 + width - 1, y1 = y0 + length - 1;
    if (x0 < INT32_MIN || y0 < INT32_MIN || x1 > INT32_MAX || y1 > INT32_MAX)
        return false;
    CellRect rect;
    rect.x0 = static_cast<int32_t>(x0);
    rect.y0 = static_cast<int32_t>(y0);
    rect.x1 = static_cast<int32_t>(x1);
    rect.y1 = static_cast<int32_t>(y1);
    const BuildPlaceChecker::SizableBuildingPlace rule(
        std::cos(static_cast<float>(building.anglePlaceMax) * 0.017453292f), true, building.canBePlacedAtPavement);
    return ActionSizableBuilding::checkPlaceRect(rect, nullptr, rule) == 0;
}

namespace {

bool createBuildingInMap(const GameMap* map, float x, float y) {
    const PathfindingA* finder = map->getPathfinder();
    const float cx = std::floor(x), cy = std::floor(y);
    if (finder && cx >= 0.0f && cy >= 0.0f && cx < static_cast<float>(finder->getWidth()) &&
        cy < static_cast<float>(finder->getHeight()))
        return true;
    QLOG(2) << "GameMap.createBuilding: cell [" << cx << ", " << cy << "] is outside the map";
    return false;
}

} // namespace

Building* luaMapCreateBuilding(GameMap* map, std::string& name, float x, float y, float angle, int width, int length,
                               std::vector<TerramorphingCell>* cells, unsigned int uid) {
    if (!createBuildingInMap(map, x, y))
        return nullptr;
    return map->createBuilding(name, D3DXVECTOR2(x, y), angle, width, length, uid, cells).get();
}

Building* luaMapCreateBuildingFromNode(GameMap* map, std::string& name, float x, float y, float angle, int width,
                                       int length, std::vector<TerramorphingCell>* cells, unsigned int uid,
                                       pugi::xml_node node, unsigned int version) {
    if (!createBuildingInMap(map, x, y))
        return nullptr;
    return map->createBuilding(name, D3DXVECTOR2(x, y), angle, width, length, uid, cells, node ? &node : nullptr,
                               version)
        .get();
}

namespace checkedcalls_gameinfo {

void raiseBadLandSize(uint32_t size, lua_State* L) {
    QLOG(3) << "ERROR! incorrect landscape size: " << size << " (Land size should be 512, 1024 or 2048)";
    luaL_error(L, "ERROR! incorrect landscape size: %s (Land size should be 512, 1024 or 2048)",
               std::to_string(size).c_str());
}

void checkResource(const std::string& name, lua_State* L) {
    if (!GameConfig::getInstance()->findResourceCfg(name))
        luaL_error(L, "resource not found [%s]", name.c_str());
}

int pushFlags(const std::map<std::string, bool>& flags, lua_State* L) {
    lua_createtable(L, 0, static_cast<int>(flags.size()));
    for (const auto& [name, on] : flags) {
        lua_pushlstring(L, name.data(), name.size());
        lua_pushboolean(L, on);
        lua_rawset(L, -3);
    }
    return lua_gettop(L);
}

} // namespace checkedcalls_gameinfo

void luaGameInfoSetStartGameInfo(GameInfo* info, const StartGameInfo& start, lua_State* L) {
    if (!GameInfo::isValidLandSize(start.landSize))
        checkedcalls_gameinfo::raiseBadLandSize(start.landSize, L);
    info->setStartGameInfo(start);
}

void luaGameInfoSetLandSize(GameInfo* info, unsigned int size, lua_State* L) {
    if (!GameInfo::isValidLandSize(size))
        checkedcalls_gameinfo::raiseBadLandSize(size, L);
    info->startGameInfo.landSize = size;
    info->checkLandSize();
}

void luaGameInfoCheckLandSize(GameInfo* info, lua_State* L) {
    if (!GameInfo::isValidLandSize(info->startGameInfo.landSize))
        checkedcalls_gameinfo::raiseBadLandSize(info->startGameInfo.landSize, L);
    info->checkLandSize();
}

unsigned int luaGameInfoResourceLimit(const GameInfo* info, std::string& name, lua_State* L) {
    checkedcalls_gameinfo::checkResource(name, L);
    const std::string& category = GameConfig::getInstance()->getResourceCfg(name).getLimitCategory();
    if (!category.empty() && !info->categoryLimits.count(category))
        luaL_error(L, "resource limit [%s] not found", category.c_str());
    return static_cast<unsigned int>(info->getResourceLimit(name));
}

void luaGameInfoSetResourceLimit(GameInfo* info, std::string& name, unsigned int limit, lua_State* L) {
    checkedcalls_gameinfo::checkResource(name, L);
    info->setResourceLimit(name, limit);
}

unsigned int luaGameInfoCategoryLimit(const GameInfo* info, std::string& category, lua_State* L) {
    if (!info->categoryLimits.count(category))
        luaL_error(L, "resource limit [%s] not found", category.c_str());
    return info->getCategoryLimit(category);
}

unsigned int luaGameInfoCategoryLimitStored(const GameInfo* info, std::string& category, lua_State* L) {
    // A script may have stored an amount under a name that is no resource.
    for (const auto& [name, amount] : info->storedAmounts)
        if (amount != 0)
            checkedcalls_gameinfo::checkResource(name, L);
    return static_cast<unsigned int>(info->getCategoryLimitStored(category));
}

bool luaGameIsResourceLimitReached(const Game* game, const std::string& name, lua_State* L) {
    std::string checked = name;
    luaGameInfoResourceLimit(&game->gameInfo, checked, L);
    std::string category = GameConfig::getInstance()->getResourceCfg(name).getLimitCategory();
    luaGameInfoCategoryLimitStored(&game->gameInfo, category, L);
    return game->isResourceLimitReached(name);
}

int luaGameInfoBlockStates(const GameInfo* info, lua_State* L) {
    return checkedcalls_gameinfo::pushFlags(info->blockedResources, L);
}

int luaGameInfoAvailablePlants(const GameInfo* info, lua_State* L) {
    return checkedcalls_gameinfo::pushFlags(info->availablePlants, L);
}

int luaGameInfoAvailableTrees(const GameInfo* info, lua_State* L) {
    return checkedcalls_gameinfo::pushFlags(info->availableTrees, L);
}

int luaGameInfoAvailableAnimals(const GameInfo* info, lua_State* L) {
    return checkedcalls_gameinfo::pushFlags(info->availableAnimals, L);
}

Pos2Dint luaPos2DintDivide(lua_State* L, const Pos2Dint& point, int n) {
    if (n == 0)
        luaL_error(L, "Pos2Dint divided by zero");
    return point / n;
}

bool luaMapInfoLoadFromFile(MapInfo* info, const std::string& path, lua_State*) {
    return info->loadFromFile(path);
}

bool luaBuildingAreaContainPoint(const BuildingArea* area, float x, float y) {
    return area->containPoint(D3DXVECTOR2(x, y));
}

unsigned int luaBuildingAreaWidthCells(const BuildingArea* area) {
    return static_cast<unsigned int>(area->getPtMax().x - area->getPtMin().x + 0.0001f);
}

unsigned int luaBuildingAreaLengthCells(const BuildingArea* area) {
    return static_cast<unsigned int>(area->getPtMax().y - area->getPtMin().y + 0.0001f);
}

bool luaBuildingAreaInsideArea(const BuildingArea* area, float x, float y) {
    return x >= static_cast<float>(area->x0) && x < static_cast<float>(area->x1 + 1) &&
           y >= static_cast<float>(area->y0) && y < static_cast<float>(area->y1 + 1);
}

bool luaBuildingAreaIntersectAABB(const BuildingArea* area, float minX, float minY, float maxX, float maxY) {
    const D3DXVECTOR2 low = area->getPtMin();
    const D3DXVECTOR2 high = area->getPtMax();
    return !(low.x > maxX || low.y > maxY || minX > high.x || minY > high.y);
}

Rect2Dint luaBuildingAreaCellsArea(const BuildingArea* area) {
    return Rect2Dint(area->x0, area->y0, area->x1, area->y1);
}

D3DXVECTOR2 luaBuildingAreaPt1(const BuildingArea* area) { return area->corner(1); }
D3DXVECTOR2 luaBuildingAreaPt2(const BuildingArea* area) { return area->corner(2); }
D3DXVECTOR2 luaBuildingAreaPt3(const BuildingArea* area) { return area->corner(3); }
D3DXVECTOR2 luaBuildingAreaPt4(const BuildingArea* area) { return area->corner(4); }

std::string luaAnimalConfigPrefab(const AnimalConfig* config, unsigned int index, lua_State* L) {
    if (index >= config->getPrefabCount())
        luaL_error(L, "Bad num prefab [%d] in animal config: %s", static_cast<int>(index), config->name.c_str());
    return config->getPrefab(index);
}

const EvolutionPrefab& luaResourceSourceConfigPrefab(const ResourceSourceConfig* config, unsigned int index,
                                                     lua_State* L) {
    if (index >= config->getPrefabCount())
        luaL_error(L, "Bad num prefab [%d] in resource config: %s", static_cast<int>(index), config->name.c_str());
    return config->getPrefab(index);
}

} // namespace QNL

namespace QNL {

void luaLiveObjectInitSkeleton(LiveObject* object, std::string& name, lua_State* L) {
    // The native form stops when the description does not load: try it first.
    const std::string path = "anim/" + name + ".xml";
    if (!loadCharFromConfig(std::wstring(path.begin(), path.end())))
        luaL_error(L, "Can't create new skeletal %s", name.c_str());
    object->initSkeleton(name);
}

bool luaHumanDoScript(Human* human, const std::string& method, lua_State* L) {
    if (!human->hasLuaMethod(method))
        luaL_error(L, "no %s function", method.c_str());
    return human->doScipt(method);
}

void luaHumanSetDressType(Human* human, const std::string& type, lua_State* L) {
    checkedcalls::checkName(GameConfig::getInstance()->resourceCfgs, type, "resource not found [", L);
    human->setDressType(type);
}

void luaHumanSetToolType(Human* human, const std::string& type, lua_State* L) {
    checkedcalls::checkName(GameConfig::getInstance()->resourceCfgs, type, "resource not found [", L);
    human->setToolType(type);
}

void luaHumanPlayerTakeResource(Human* human, unsigned int pileUid, const std::string& resource, unsigned int count,
                                bool flag, lua_State* L) {
    checkedcalls::checkName(GameConfig::getInstance()->resourceCfgs, resource, "resource not found [", L);
    human->playerTakeResource(pileUid, resource, count, flag);
}

void checkDrawBuildingStatistic(GameLuaObject* building, bool flow, lua_State* L) {
    if (!building)
        luaL_error(L, "no object");
    if (!building->hasLuaMethod("getFilterSequence"))
        luaL_error(L, "no getFilterSequence function");
    checkSignificantResStats(building, flow, L);
}

void checkSignificantResStats(GameLuaObject* building, bool flow, lua_State* L) {
    if (!building)
        luaL_error(L, "no object");
    if (flow && !building->hasLuaMethod("isConsume"))
        luaL_error(L, "no isConsume function");
}

} // namespace QNL
