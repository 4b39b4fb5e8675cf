#include "game/world/GameResourcesGrid.h"

#include <engine/core/Log.h>

namespace QNL {

void GameResourcesGrid::checkNotUpdating(const ResourceGridBase& grid) {
    if (grid.isUpdating())
        QLOG_STOP << "ERROR! Resource grid[" << grid.getName() << "] is in update state";
}

} // namespace QNL
