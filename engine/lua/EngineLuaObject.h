// An engine object with a script view whose Lua class name is given at construction.
#pragma once

#include "engine/lua/LuaObjectBase.h"

#include <string>

namespace QNL {

class EngineLuaObject : public LuaObjectBase {
public:
    explicit EngineLuaObject(std::string luaClassName) : luaClassName_(std::move(luaClassName)) {}
    ~EngineLuaObject() override = default;
    std::string getLuaClassName() const override { return luaClassName_; }

protected:
    std::string luaClassName_;
};

} // namespace QNL
