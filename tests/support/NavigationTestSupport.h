// Gives the game map a built navigation tree, as the level creation does, and brings it up
// to date after cells changed.
#pragma once

#include "game/map/GameMap.h"

#include <Navigation/PathfindingA.h>

#include <cstdint>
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

// Every cell of the map's land passable (whatever the heights), then the path finder builds
// its tree, so that path agents stand anywhere on the land.
inline void buildOpenNavigation() {
    QNL::GameMap* map = QNL::GameMap::getInstance();
    const int cells = static_cast<int>(map->getLandSize()) - 1;
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x)
            map->setCellPassability(x, y, true);
    map->getPathfinder()->build();
}

// Cells (x0, y0) to (x1, y1) inclusive made passable or blocked, then taken in by the path
// finder.
inline void setNavigationRect(int x0, int y0, int x1, int y1, bool passable) {
    QNL::GameMap* map = QNL::GameMap::getInstance();
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            map->setCellPassability(x, y, passable);
    map->getPathfinder()->update();
}

// Cells (x0, y0) to (x1, y1) inclusive given a path cell type, then taken in by the path
// finder.
inline void setNavigationCellTypes(int x0, int y0, int x1, int y1, uint8_t type) {
    QNL::PathfindingA* pathfinder = QNL::GameMap::getInstance()->getPathfinder();
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            pathfinder->setCellType(x, y, type);
    pathfinder->update();
}

// Sets the passability of the listed cells and lets the path finder take them in.
inline void setNavigationCells(const std::vector<std::pair<int, int>>& cells, bool passable) {
    QNL::GameMap* map = QNL::GameMap::getInstance();
    for (const std::pair<int, int>& cell : cells)
        map->setCellPassability(cell.first, cell.second, passable);
    map->getPathfinder()->update();
}

} // namespace testsupport
