#include "engine/material/OpNode.h"

#include <mutex>

int tolua_ENGINE_open(lua_State* L);

namespace QNL {

LuaMachine& materialGraphMachine() {
    static std::once_flag prepared;
    LuaMachine& machine = engineLuaMachine();
    std::call_once(prepared, [&machine] {
        lua_State* L = machine.getMainState();
        LuaMutexGuard lock(L);
        tolua_ENGINE_open(L);
        machine.initUdataRegistry();
    });
    return machine;
}

namespace {
// The machine exists before the entry point.
const bool graphMachineReady = (materialGraphMachine(), true);
} // namespace

OpNode::OpNode(std::string name) : EngineLuaObject(std::move(name)) {
    initLuaObject();
}

OpNode::~OpNode() {
    releaseLuaObject();
}

LuaMachine* OpNode::getLuaMachine() const {
    return &materialGraphMachine();
}

} // namespace QNL
