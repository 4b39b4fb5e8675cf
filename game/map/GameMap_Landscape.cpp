// The level's landscape and its height map.
#include "game/map/GameMap.h"

#include "game/render/Landscape.h"

namespace QNL {

void GameMap::createLandscape(uint32_t size, uint32_t generationCode, int32_t mountainsType) {
    landscape_.reset(new Landscape(size, generationCode, mountainsType));
    pathfinder_.reset(new PathfindingA(static_cast<int32_t>(size) - 1, static_cast<int32_t>(size) - 1));
    // Until the map reads its heights from the landscape, the old grids follow its size.
    setLandscape(static_cast<uint16_t>(size), {});
    createBuildingGrids();
}

} // namespace QNL
