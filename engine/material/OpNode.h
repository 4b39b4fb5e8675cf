// The script-side object of a material-graph node; its script machine is the engine's.
#pragma once

#include "engine/lua/EngineLuaObject.h"

#include <map>
#include <string>

namespace QNL {

class OpNode : public EngineLuaObject {
public:
    explicit OpNode(std::string name);
    ~OpNode() override;
    LuaMachine* getLuaMachine() const override;
    lua_State* getLuaState() const override;
};

// The material graph's script glue by node type name; empty until the graph's scripts
// register theirs.
extern std::map<std::string, std::string> nodeScriptTable;

} // namespace QNL
