#include "game/script/ShareToScripts.h"

#include "game/config/AnimalConfig.h"
#include "game/app/Brackenmoor.h"
#include "game/buildings/Building.h"
#include "game/config/CraftConfig.h"
#include "game/config/DiseaseConfig.h"
#include "game/world/Game.h"
#include "game/config/GameConfig.h"
#include "game/input/CameraManager.h"
#include "game/map/GameMap.h"
#include "game/world/GameTime.h"
#include "game/citizens/Human.h"
#include "game/config/LanguageManager.h"
#include "game/script/LuaGlobalFuncs.h"
#include "game/config/PlantConfig.h"
#include "game/config/ResourceConfig.h"
#include "game/config/ResourceSourceConfig.h"
#include "game/app/SoundEngine.h"
#include "game/ui/WindowLogs.h"
#include "game/ui/WindowManager.h"

#include <Navigation/QuadTreeOptimized.h>
#include <engine/core/FS.h>
#include <engine/gui/GUIManager.h>
#include <engine/core/Log.h>
#include <engine/core/MathUtils.h>
#include <engine/core/StringUtils.h>
#include <engine/lua/LuaStackValue.h>
#include <engine/render/RenderView.h>
#include <engine/scene/BrushHandle.h>


#include <cmath>
#include <codecvt>
#include <locale>
#include <set>

namespace QNL {

bool temperatureCelsius = true;

Game* getGame() {
    return &Game::instance();
}

GameMap* getGameMap() {
    return GameMap::getInstance();
}

GameTime* getGameTime() {
    return GameTime::getInstance();
}

WindowManager* getWindowManager() {
    return WindowManager::getInstance();
}

void log(std::string& text) {
    QLOG(0) << text;
}

namespace {

std::u16string utf8ToUtf16(const std::string& text) {
    try {
        return std::wstring_convert<std::codecvt_utf8_utf16<char16_t>, char16_t>().from_bytes(text);
    } catch (...) {
        return u"*error*";
    }
}

void addToLogWindow(const std::string& text, int kind, int colour, const D3DXVECTOR2* position) {
    if (kind == LOG_DEBUG)
        return;
    if (WindowLogs* window = WindowLogs::getInstance())
        window->addLog(utf8ToUtf16(text), kind, colour, position, 0);
}

} // namespace

void logUI(std::string& text) {
    addToLogWindow(text, LOG_INFO, LOG_COLOR_NORMAL, nullptr);
}

void logUI(std::string& text, int kind, int colour) {
    addToLogWindow(text, kind, colour, nullptr);
}

void logUIPosition(std::string& text, const D3DXVECTOR2& position, int kind, int colour) {
    addToLogWindow(text, kind, colour, &position);
}

std::string localize(const std::string& text) {
    try {
        std::wstring_convert<std::codecvt_utf8<char16_t>, char16_t> ucs2;
        const std::u16string wide = ucs2.from_bytes(text);
        const std::wstring localized =
            LanguageManager::getInstance()->localize(std::wstring(wide.begin(), wide.end()));
        std::u16string back;
        for (wchar_t c : localized) {
            if (static_cast<uint32_t>(c) > 0xFFFF)
                return text;
            back.push_back(static_cast<char16_t>(c));
        }
        return ucs2.to_bytes(back);
    } catch (...) {
        return text;
    }
}

float Vec2Len(const D3DXVECTOR2& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

D3DXVECTOR2 Vec2Normalize(const D3DXVECTOR2& v) {
    const float length = Vec2Len(v);
    return length > 0.f ? D3DXVECTOR2(v.x / length, v.y / length) : D3DXVECTOR2(0.f, 0.f);
}

float Vec3Len(const D3DXVECTOR3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

D3DXVECTOR3 Vec3Normalize(const D3DXVECTOR3& v) {
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    if (squared <= 1.1920929e-7f)
        QLOG_STOP << "ERROR! Vec3Normalize use with null vector";
    const float length = std::sqrt(squared);
    return D3DXVECTOR3(v.x / length, v.y / length, v.z / length);
}

namespace {

D3DXVECTOR3 bezierPoint(float t, const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2,
                        const D3DXVECTOR3& p3) {
    const float u = 1.f - t;
    const float a = u * u * u, b = 3.f * u * u * t, c = 3.f * u * t * t, d = t * t * t;
    return D3DXVECTOR3(a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y,
                       a * p0.z + b * p1.z + c * p2.z + d * p3.z);
}

} // namespace

D3DXVECTOR3 calcBezier(float t, const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2,
                       const D3DXVECTOR3& p3, bool byLength) {
    if (!byLength)
        return bezierPoint(t, p0, p1, p2, p3);
    return bezierPointAtLength(p0, p1, p2, p3, t);
}

std::string getResourceLocalizeKey(std::string& name) {
    GameConfig* config = GameConfig::getInstance();
    const ResourceConfig& resource = config->getResourceCfg(name);
    std::string text = resource.getVisibleName();
    if (resource.food != 0) {
        const float calories =
            std::ceil(static_cast<float>(resource.food) / config->params.getFloat("unitCalorySatiety"));
        text += " (" + Building::floatToString(calories) + "@cal@)";
    }
    return text;
}

D3DXVECTOR3 projectPos(const D3DXVECTOR3& v) {
    if (!renderView)
        return v;
    D3DXVECTOR3 projected;
    D3DXVec3TransformCoord(&projected, &v, &renderView->getCamera()->getViewProjection());
    return projected;
}

const TechnologyConfig* getTechnologyCfg(std::string& name) {
    const TechnologyCfgs* technologies = GameConfig::getInstance()->technologyCfgs;
    if (!technologies)
        return nullptr;
    auto it = technologies->find(name);
    return it == technologies->end() ? nullptr : &it->second;
}

bool isTechnologyValid(std::string& name) {
    return getTechnologyCfg(name) != nullptr;
}

unsigned int getTechnologiesCount() {
    const TechnologyCfgs* technologies = GameConfig::getInstance()->technologyCfgs;
    return technologies ? static_cast<unsigned int>(technologies->size()) : 0u;
}

std::string getTechnologyName(unsigned int index) {
    return GameConfig::getInstance()->getTechnologyName(index);
}

unsigned int getDressesCount() {
    return static_cast<unsigned int>(GameConfig::getInstance()->dresses.size());
}

// Beyond the list: an empty name.
std::string getDressName(unsigned int index) {
    const auto& dresses = GameConfig::getInstance()->dresses;
    return index < dresses.size() ? dresses[index].name : std::string();
}

unsigned int getToolsCount() {
    return static_cast<unsigned int>(GameConfig::getInstance()->tools.size());
}

std::string getToolName(unsigned int index) {
    const auto& tools = GameConfig::getInstance()->tools;
    return index < tools.size() ? tools[index].name : std::string();
}

unsigned int getFoodSatietyMin() {
    return GameConfig::getInstance()->minFoodValue;
}

const PlantConfig& getPlantCfg(std::string& name) {
    return GameConfig::getInstance()->getPlantCfg(name);
}

const AnimalConfig& getAnimalCfg(std::string& name) {
    return GameConfig::getInstance()->getAnimalCfg(name);
}

const ResourceSourceConfig& getResourceSourceCfg(std::string& name) {
    return GameConfig::getInstance()->getResourceSourceCfg(name);
}

const DiseaseConfig& getDiseaseCfg(std::string& name) {
    return GameConfig::getInstance()->getDiseaseCfg(name);
}

const ResourceConfig& getResourceCfg(std::string& name) {
    return GameConfig::getInstance()->getResourceCfg(name);
}

const CraftConfig& getCraftConfig(std::string& name) {
    return GameConfig::getInstance()->getCraftConfig(name);
}

std::vector<std::string> plantNames() {
    std::vector<std::string> names;
    if (const PlantCfgs* plants = GameConfig::getInstance()->plantCfgs)
        for (const auto& entry : *plants)
            names.push_back(entry.first);
    return names;
}

std::vector<std::string> foodPriority(const std::vector<FoodTypeRecord>& records) {
    const auto& byType = GameConfig::getInstance()->foodsByVitamin;
    std::vector<std::string> result;
    std::set<std::string> taken;
    for (const FoodTypeRecord& record : records) {
        auto it = byType.find(static_cast<int32_t>(record.type));
        if (it == byType.end())
            continue;
        for (const std::string& food : it->second)
            if (taken.insert(food).second)
                result.push_back(food);
    }
    return result;
}

int luaGetPlantNames(lua_State* L) {
    pushStringArray(L, plantNames());
    return lua_gettop(L);
}

int luaGetFoodTypes(lua_State* L) {
    pushStringArray(L, GameConfig::getInstance()->foods);
    return lua_gettop(L);
}

std::vector<std::string> getFoodPriority(const Human* h) {
    return h ? foodPriority(h->foodTimes) : std::vector<std::string>();
}

int luaGetFoodPriority(Human* h, lua_State* L) {
    pushStringArray(L, getFoodPriority(h));
    return lua_gettop(L);
}

int luaRecipeResources(const CraftConfig* c, lua_State* L) {
    if (!c)
        return luaL_error(L, "recipeResources: nil craft config");
    pushIntMap(L, c->getNeedResourceMap());
    return lua_gettop(L);
}

std::string getAbsPath(const std::string& name, const std::string& folder) {
    const std::string joined = folder + "/" + name;
    if (FS::fileExists(utf8ToWide(joined)))
        return joined;
    if (FS::fileExists(utf8ToWide(name)))
        return name;
    QLOG_STOP << "file not found: " << name;
    return name;
}

uint32_t storageClassHash(const std::string& name) {
    return name.empty() ? storageClassDefault : hashStorageClassName(name);
}

uint32_t convertToStorageClass(std::string& name) {
    return storageClassHash(name);
}

bool transportWayAllowed(int type, bool fromHasConfig, uint32_t fromClass, bool toValid, uint32_t toClass,
                         uint32_t resourceClass) {
    const uint32_t defaultClass = storageClassDefault;
    const uint32_t waterClass = storageClassWater;
    const uint32_t marketClass = storageClassMarket;
    const uint32_t resourceStorageClass = storageClassResource;
    if (!fromHasConfig || fromClass == defaultClass || fromClass == waterClass)
        return false;
    if (!toValid)
        return false;
    const bool fromMarket = fromClass == marketClass;
    const bool toMarket = toClass == marketClass;
    if (!fromMarket && !toMarket)
        return fromClass == toClass;
    if (fromMarket && toMarket)
        return true;
    if (toMarket)
        return type == 2 || type == 3 ? fromClass == resourceStorageClass : true;
    switch (type) {
    case 0:
        return resourceClass == toClass;
    case 1:
        return true;
    case 2:
    case 3:
        return toClass == resourceStorageClass;
    default:
        return false;
    }
}

bool loadSchemeFile(std::string name, std::string folder) {
    return GUI::Manager::getInstance()->loadScheme(getAbsPath(name, folder));
}

bool loadImagesetFile(std::string name, std::string folder) {
    GUI::Manager::getInstance()->queueImageset(getAbsPath(name, folder));
    return true;
}

bool isLanding(float x, float y) {
    // Refused while the path finder rebuilds, also before the map has a tree.
    QNL_CHECK_BUILDING_STATE();
    const MapQuadTree* tree = GameMap::getInstance()->getQuadTree();
    return tree && tree->findQuad(D3DXVECTOR2(x, y)) != nullptr;
}

void loadPrefab(float x, float y, float z, std::string& prefabName, float angle) {
    const BrushHandle handle = GameMap::getInstance()->loadPrefab(prefabName, D3DXVECTOR3(x, y, z), false, 0.0f, 1.0f);
    if (!handle.isValid())
        return;
    const D3DXMATRIX world = handle.getWorldMatrix();
    const float radians = angle * 0.017453292f;
    const float c = std::cos(radians), s = std::sin(radians);
    const D3DXMATRIX turn(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    handle.setTransform(turn * world);
}

namespace {

void playStarted(irrklang::ISound* sound) {
    if (!sound)
        return;
    sound->setVolume(soundVolume);
    sound->setIsPaused(false);
    SoundEngine::getInstance()->addPlayingSound(sound);
}

} // namespace

bool luaPlaySound2D(std::string& name) {
    playSound2D(name);
    return false;
}

bool playSound3D(std::string& name, const D3DXVECTOR3& position) {
    SoundEngine* engine = SoundEngine::getInstance();
    if (engine->hasDevice() && !name.empty())
        playStarted(engine->play3D(name, irrklang::vec3df(position.x, position.y, position.z), false, true));
    return false;
}

bool isTransportWayValid(int type, Building* from, Building* to, const std::string& resource) {
    if (!from)
        return false;
    const uint32_t fromClass = from->getStorageClass();
    const bool toValid = to && to != from;
    const uint32_t toClass = toValid ? to->getStorageClass() : 0;
    uint32_t resourceClass = 0;
    if (toValid && type == TRANSPORT_WAY_DEFAULT && fromClass == storageClassMarket && toClass != storageClassMarket)
        resourceClass = GameConfig::getInstance()->getResourceCfg(resource).getStorageClass();
    return transportWayAllowed(type, from->getConfig() != nullptr, fromClass, toValid, toClass, resourceClass);
}

void showPath(std::string&, const D3DXVECTOR3&, const D3DXVECTOR3&) {}

void hidePath(std::string&) {}

int temperatureConversion(float t) {
    const int whole = truncateToInt32(t);
    if (temperatureCelsius)
        return whole;
    return truncateToInt32(static_cast<float>(whole) * 1.8f + 32.f);
}

} // namespace QNL
