// A pile of resources on the ground. Stand-in for the resource piles: its id, its position
// and the UID of the building that holds it (0 for none); storage, update and save come with
// the piles.
#pragma once

#include "game/world/BaseObject.h"

namespace QNL {

class ResourceOut : public BaseObject {
public:
    // A new id at a map position.
    explicit ResourceOut(const D3DXVECTOR2& position, ObjectUID holder = 0);

    std::string getLuaClassName() const override { return "ResourceOut"; }
    LuaMachine* getLuaMachine() const override;

    ObjectUID holderUID = 0;
    // The pile's step in the map's "storages" batch (stand-in: nothing to do yet).
    virtual void update(uint64_t /*simulationMs*/, uint64_t /*frameMs*/) {}
};

} // namespace QNL
