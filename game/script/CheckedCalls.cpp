#include "game/script/CheckedCalls.h"

#include <engine/core/FS.h>
#include <engine/gui/GUIManager.h>
#include <game/buildings/Building.h>
#include <game/config/CraftConfig.h>
#include <game/config/GameConfig.h>
#include <game/script/BindingConversions.h>
#include <game/script/ShareToScripts.h>
#include <game/world/LiveObject.h>

#include <lua.hpp>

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

} // namespace QNL
