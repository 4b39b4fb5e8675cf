#include "game/world/ResourceOut.h"

#include "game/script/GameLuaMachine.h"

namespace QNL {

ResourceOut::ResourceOut(const D3DXVECTOR2& position, ObjectUID holder) : BaseObject(0), holderUID(holder) {
    pos = position;
}

LuaMachine* ResourceOut::getLuaMachine() const {
    return GameLuaMachine::getInstance();
}

} // namespace QNL
