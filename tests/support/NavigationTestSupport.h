// Gives the game map a built navigation tree, as the level creation does, and brings it up
// to date after cells changed.
#pragma once

#include "game/map/GameMap.h"

#include <Navigation/PathfindingA.h>

#include <utility>
#include <vector>

namespace testsupport {

// Every cell of the map's land takes the map's passability rule, then the path finder builds
// its tree. The map must have a landscape (its path finder comes with it).
inline void buildMapNavigation() {
    QNL::GameMap* map = QNL::GameMap::getInstance();
    const int cells = static_cast<int>(map->getLandSize()) - 1;
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x)
            map->refreshCellPassability(x, y);
    map->getPathfinder()->build();
}

// Sets the passability of the listed cells and lets the path finder take them in.
inline void setNavigationCells(const std::vector<std::pair<int, int>>& cells, bool passable) {
    QNL::GameMap* map = QNL::GameMap::getInstance();
    for (const std::pair<int, int>& cell : cells)
        map->setCellPassability(cell.first, cell.second, passable);
    map->getPathfinder()->update();
}

} // namespace testsupport
