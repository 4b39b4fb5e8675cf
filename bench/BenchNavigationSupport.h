// The shapes the navigation benchmarks put on their maps.
#pragma once

#include <Navigation/PathfindingA.h>

#include <random>

namespace benchnav {

// Every cell of a side x side grid passable.
inline void openAll(QNL::PathfindingA& pathfinder, int side) {
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            pathfinder.setPassability(x, y, true);
}

// Blocks the cells within r of (cx, cy); the path finder leaves cells off its grid alone.
inline void blockDisc(QNL::PathfindingA& pathfinder, int cx, int cy, int r) {
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                pathfinder.setPassability(x, y, false);
}

// count buildings at corners drawn from at, with sides drawn from side; a quarter of them
// walkable.
inline void addBuildings(QNL::PathfindingA& pathfinder, std::mt19937& random, int count,
                         std::uniform_int_distribution<int>& at, std::uniform_int_distribution<int>& side) {
    for (int building = 0; building < count; ++building) {
        const int x0 = at(random), y0 = at(random), w = side(random), h = side(random);
        const bool walkable = random() % 4 == 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                pathfinder.setCellType(x, y, QNL::PathfindingA::cellBuilding);
                pathfinder.setPassability(x, y, walkable);
            }
    }
}

} // namespace benchnav
