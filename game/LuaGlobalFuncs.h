// The game script machine's own global script functions.
#pragma once

#include <lua.hpp>

namespace QNL {

// Defines getMainLayer, isWindowActive, getCurrentLanguage, loadLocalizationFile,
// dumpAllStacks, resetAllAchievements, getTimeStamp, getElapsedTime, getLuaCachedValue,
// getTips, getSpinnerCurrentValueDouble and setSpinnerMaxValueDouble in L, in this order.
void registerGameGlobals(lua_State* L);

} // namespace QNL
