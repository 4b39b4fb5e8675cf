// The base of every game class bound to a Lua class: keeps the Lua class name and answers the
// calling thread's script thread for every call on the object; calls optional callbacks by
// index under a caller's mask.
#pragma once

#include "game/world/BaseObject.h"
#include "game/script/LuaFuncNames.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

class GameLuaMachine;

class GameLuaObject : public BaseObject {
public:
    GameLuaObject(ObjectUID uid, std::string luaClassName);
    ~GameLuaObject() override;

    std::string getLuaClassName() const override { return luaClassName_; }
    LuaMachine* getLuaMachine() const override;
    lua_State* getLuaState() const override;
    virtual void update(uint64_t simulationMs, uint64_t frameMs);

    // Calls the building callback index when its bit is set in mask; an empty holder
    // otherwise. An index outside the building's table stops the program.
    template <class... Args>
    LuaStackValue luaCallEx(int32_t index, uint32_t mask, const Args&... args);

private:
    std::string luaClassName_;
};

template <class... Args>
LuaStackValue GameLuaObject::luaCallEx(int32_t index, uint32_t mask, const Args&... args) {
    const std::vector<std::string>& names = buildingLuafuncTable();
    if (index < 0 || static_cast<size_t>(index) >= names.size())
        QLOG_STOP << "index out of array";
    if (!(mask & (1u << index)))
        return LuaStackValue();
    LuaStackValue result;
    try {
        result = luaCall(names[static_cast<size_t>(index)], args...);
    } catch (...) {
        failCurrentStep(QNL_HERE, "GameLuaObject.luaCallEx(idx:" + std::to_string(index) + " => [" +
                                      names[static_cast<size_t>(index)] + "])");
    }
    return result;
}

} // namespace QNL
