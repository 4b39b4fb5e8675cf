// Values the game's main script state computes, read by tests.
#pragma once

#include <game/script/GameLuaMachine.h>

#include <string>

namespace testsupport {

// The number an expression gives in the main script state (0 when it is none).
inline double scriptNumber(const std::string& expression) {
    lua_State* L = QNL::GameLuaMachine::getInstance()->getMainState();
    QNL::LuaMutexGuard lock(L);
    luaL_dostring(L, ("return " + expression).c_str());
    const double v = lua_tonumber(L, -1);
    lua_settop(L, 0);
    return v;
}

} // namespace testsupport
