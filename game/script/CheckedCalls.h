// The script-facing forms of operations whose native form stops the program on a bad
// argument: here a script's mistake raises a Lua error (luaL_error) with the same text.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>
#include <string>

struct lua_State;

namespace QNL {

class Building;
class LiveObject;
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

} // namespace QNL
