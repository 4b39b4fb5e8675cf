// A script-side object of the material graph: a script makes one by naming its script
// class ("OpNode" table: new, new_local or a call). Its peer lives in the material graph's
// own script machine, whatever machine the creating script runs on.
#pragma once

#include "engine/lua/EngineLuaObject.h"

#include <string>

namespace QNL {

class OpNode : public EngineLuaObject {
public:
    // An empty name makes an object without a peer.
    explicit OpNode(std::string name);
    ~OpNode() override;
    LuaMachine* getLuaMachine() const override;
};

// The material graph's script machine: made at start-up with the engine's bindings and the
// peer registry, closed at exit. Nothing else runs on it.
LuaMachine& materialGraphMachine();

} // namespace QNL
