// The production charts of buildings: zones in the chart atlas, drawing a period of a
// building's statistics, the grid values for the labels and the series colours.
#pragma once

#include <lua.hpp>
#include <plat/d3dx.h>

#include <string>
#include <vector>

namespace QNL {

class GameLuaObject;

// (h in degrees, s and v in percent) -> red, green, blue in 0..1; throws for a negative hue.
D3DXVECTOR3 hsvToRgb(float h, float s, float v);
D3DXVECTOR3 getChartColor(unsigned index, unsigned count);
// The spacing of the horizontal grid lines for a value range.
float chartGridSpacing(float range);

void initBuildingStatistic(GameLuaObject* building);
void deinitBuildingStatistic(GameLuaObject* building);
std::vector<std::string> getSignificantResStats(GameLuaObject* building, bool flow = false);
// Draws the chart into the building's zone; returns bottom, the grid values and top.
std::vector<float> drawBuildingStatistic(GameLuaObject* building, int period, const std::string& category,
                                         const std::string& name, bool flow);

// The script forms: the lists pushed as new arrays; they answer the array's stack index.
int luaSignificantResStats(GameLuaObject* building, bool flow, lua_State* L);
int luaDrawBuildingStatistic(GameLuaObject* building, int period, const std::string& category,
                             const std::string& name, bool flow, lua_State* L);

} // namespace QNL
