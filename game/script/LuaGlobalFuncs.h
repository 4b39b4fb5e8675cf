// The game script machine's own global script functions.
#pragma once

#include <lua.hpp>

#include <string>

namespace QNL {

// Defines getMainLayer, isWindowActive, getCurrentLanguage, loadLocalizationFile,
// dumpAllStacks, resetAllAchievements, getTimeStamp, getElapsedTime, getLuaCachedValue,
// getTips, getSpinnerCurrentValueDouble and setSpinnerMaxValueDouble in L, in this order.
void registerGameGlobals(lua_State* L);

// Plays a sound file once, flat, at the sound volume; nothing without a sound device or
// for an empty name.
void playSound2D(const std::string& fileName);

} // namespace QNL
