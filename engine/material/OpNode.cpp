#include "engine/material/OpNode.h"

namespace QNL {

std::map<std::string, std::string> nodeScriptTable;

OpNode::OpNode(std::string name) : EngineLuaObject(std::move(name)) {
    initLuaObject();
}

OpNode::~OpNode() {
    releaseLuaObject();
}

LuaMachine* OpNode::getLuaMachine() const {
    return &engineLuaMachine();
}

lua_State* OpNode::getLuaState() const {
    return engineLuaMachine().getMainState();
}

} // namespace QNL
