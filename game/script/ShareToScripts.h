// Free functions that scripts reach through the game's binding package.
#pragma once

#include <plat/d3dx.h>

#include <lua.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace QNL {

class Building;
class Game;
class GameMap;
class GameTime;
class Human;
class WindowManager;
struct AnimalConfig;
struct CraftConfig;
struct DiseaseConfig;
struct FoodTypeRecord;
struct PlantConfig;
struct ResourceConfig;
struct ResourceSourceConfig;
struct TechnologyConfig;

enum TransportWayType {
    TRANSPORT_WAY_DEFAULT = 0,
    TRANSPORT_WAY_ALL = 1,
    TRANSPORT_WAY_FOOD = 2,
    TRANSPORT_WAY_MATERIAL = 3,
};

Game* getGame();
GameMap* getGameMap();
GameTime* getGameTime();
WindowManager* getWindowManager();

// Writes the text unchanged as one level-0 log line.
void log(std::string& text);
// Adds the text to the game-log window (when it exists); kind LOG_DEBUG adds nothing.
void logUI(std::string& text);
void logUI(std::string& text, int kind, int colour);
void logUIPosition(std::string& text, const D3DXVECTOR2& position, int kind = 1, int colour = 0);
// Every "@key@" replaced through the language manager; the input when it is no valid text.
std::string localize(const std::string& text);

float Vec2Len(const D3DXVECTOR2& v);
D3DXVECTOR2 Vec2Normalize(const D3DXVECTOR2& v);
float Vec3Len(const D3DXVECTOR3& v);
// Stops the program for a vector of (almost) zero length.
D3DXVECTOR3 Vec3Normalize(const D3DXVECTOR3& v);
D3DXVECTOR3 calcBezier(float t, const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2,
                       const D3DXVECTOR3& p3, bool byLength = false);

// The resource's visible name, with " (" + calories + "@cal@)" for a food.
std::string getResourceLocalizeKey(std::string& name);
// The view-projection of the render camera applied to v, divided by w; v itself without a
// render view.
D3DXVECTOR3 projectPos(const D3DXVECTOR3& v);

// Configuration lookups.
const TechnologyConfig* getTechnologyCfg(std::string& name);
bool isTechnologyValid(std::string& name);
unsigned int getTechnologiesCount();
std::string getTechnologyName(unsigned int index);
unsigned int getDressesCount();
std::string getDressName(unsigned int index);
unsigned int getToolsCount();
std::string getToolName(unsigned int index);
unsigned int getFoodSatietyMin();
const PlantConfig& getPlantCfg(std::string& name);
const AnimalConfig& getAnimalCfg(std::string& name);
const ResourceSourceConfig& getResourceSourceCfg(std::string& name);
const DiseaseConfig& getDiseaseCfg(std::string& name);
const ResourceConfig& getResourceCfg(std::string& name);
const CraftConfig& getCraftConfig(std::string& name);
std::vector<std::string> plantNames();
// The foods of the types eaten longest ago first, each name once.
std::vector<std::string> foodPriority(const std::vector<FoodTypeRecord>& records);
// The citizen's foods in that order; none for no citizen.
std::vector<std::string> getFoodPriority(const Human* h);
// Script forms: push one array or table and answer its stack index.
int luaGetPlantNames(lua_State* L);
int luaGetFoodTypes(lua_State* L);
int luaGetFoodPriority(Human* h, lua_State* L);
int luaRecipeResources(const CraftConfig* c, lua_State* L);

// folder + "/" + name when that file exists, else name when it exists, else stops.
std::string getAbsPath(const std::string& name, const std::string& folder);

// The storage-class hash of a name (boost's hash_range); "" counts as "DEFAULT".
uint32_t storageClassHash(const std::string& name);
uint32_t convertToStorageClass(std::string& name);

// The transport-way rule between two storages, by their storage classes: fromHasConfig
// false or a "DEFAULT"/"WATER" source, or no distinct target (toValid false) gives false.
// resourceClass is the storage class of the carried resource (asked for type 0 from a market).
bool transportWayAllowed(int type, bool fromHasConfig, uint32_t fromClass, bool toValid, uint32_t toClass,
                         uint32_t resourceClass);

// GUI resources by getAbsPath: a scheme loaded at once, an imageset queued.
bool loadSchemeFile(std::string name, std::string folder);
bool loadImagesetFile(std::string name, std::string folder);

// Whether the map's navigation tree has a quad at the point.
bool isLanding(float x, float y);

// Places a prefab at (x, y, z) turned by angle degrees about its own Y axis.
void loadPrefab(float x, float y, float z, std::string& prefabName, float angle);

// Sounds played once at the effects volume; the result is always false.
bool luaPlaySound2D(std::string& name);
bool playSound3D(std::string& name, const D3DXVECTOR3& position);

// The transport-way rule of two buildings.
bool isTransportWayValid(int type, Building* from, Building* to, const std::string& resource);

// Scripts' path display: no effect.
void showPath(std::string& name, const D3DXVECTOR3& from, const D3DXVECTOR3& to);
void hidePath(std::string& name);

// Temperature in the unit of the user settings.
extern bool temperatureCelsius;
int temperatureConversion(float t);

} // namespace QNL
