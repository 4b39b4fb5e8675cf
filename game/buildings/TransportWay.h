// A stable's standing order: carry a resource from one building to another with the stable's
// animals. The stable keeps its ways shared, in insertion order (Building::transportWays); a
// script's way stays readable, detached, after the stable dropped it.
#pragma once

#include "game/world/BaseObject.h"

#include <cstdint>
#include <string>

struct lua_State;

namespace QNL {

struct TransportWay {
    ObjectUID getUID() const { return uid; }
    ObjectUID getFrom() const { return from; }
    ObjectUID getTo() const { return to; }
    const std::string& getResource() const { return res; }
    uint32_t getType() const { return type; }
    bool isPaused() const { return paused; }
    void setPause(bool on = false) { paused = on; }

    // The same order: equal ends, resource and kind (the uid and the pause do not count).
    bool sameOrder(ObjectUID otherFrom, ObjectUID otherTo, const std::string& otherRes, uint32_t otherType) const {
        return from == otherFrom && to == otherTo && res == otherRes && type == otherType;
    }

    ObjectUID uid = 0;
    ObjectUID from = 0;
    ObjectUID to = 0;
    std::string res;
    bool paused = false;
    uint32_t type = 0;
};

// The script's getUID, getFrom and getTo: push the id, or nil for 0.
int luaTransportWayGetUID(TransportWay* way, lua_State* L);
int luaTransportWayGetFrom(TransportWay* way, lua_State* L);
int luaTransportWayGetTo(TransportWay* way, lua_State* L);

} // namespace QNL
