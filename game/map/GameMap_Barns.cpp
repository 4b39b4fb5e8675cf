// The houses' barns lists.
#include "game/map/GameMap.h"

namespace QNL {

BarnsList* GameMap::getBarnsList(uint32_t houseUid) {
    return barnsNavigation_.getList(houseUid);
}

} // namespace QNL
