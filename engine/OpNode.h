// The script-side object of a material-graph node; its script machine is the engine's.
#pragma once

#include "EngineLuaObject.h"

#include <string>

namespace QNL {

class OpNode : public EngineLuaObject {
public:
    explicit OpNode(std::string name);
    ~OpNode() override;
    LuaMachine* getLuaMachine() const override;
    lua_State* getLuaState() const override;
};

} // namespace QNL
