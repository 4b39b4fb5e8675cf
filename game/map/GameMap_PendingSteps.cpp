// Steps of the simulation that other areas of the map provide; empty here.
#include "game/map/GameMap.h"

namespace QNL {

void GameMap::jobFishes(uint32_t, uint32_t) {}

} // namespace QNL
