#include "game/script/GameLuaObject.h"

#include "game/script/GameLuaMachine.h"

namespace QNL {

GameLuaObject::GameLuaObject(ObjectUID uid, std::string luaClassName)
    : BaseObject(uid), luaClassName_(std::move(luaClassName)) {
    initLuaObject();
}

GameLuaObject::~GameLuaObject() {
    // After the map release has deleted the script machine there is no peer left to release.
    if (GameLuaMachine::hasInstance())
        releaseLuaObject();
    luaClassName_.clear();
}

LuaMachine* GameLuaObject::getLuaMachine() const {
    return GameLuaMachine::getInstance();
}

lua_State* GameLuaObject::getLuaState() const {
    return GameLuaMachine::getInstance()->getCurrentState();
}

void GameLuaObject::update(uint64_t, uint64_t) {}

} // namespace QNL
