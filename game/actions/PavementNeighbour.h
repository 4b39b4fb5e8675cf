// Whether a pavement tile is open toward a direction, from the scripts' answers about its
// neighbour tiles. (Stand-in: the pavement tool's neighbour test that the pavement transform
// needs; the tool itself comes with the player tools.)
#pragma once

#include <cstdint>

namespace QNL {

// direction 0..3 is (dx, dy) = (0, 1), (1, 0), (0, -1), (-1, 0); a negative direction logs
// "Error: wrong pavement angle" and stops. Asks the map's script methods hasPavement and
// getNeigborEdgeRange (a table of two numbers; missing values read 0).
bool checkPavementNeighbour(int32_t tileX, int32_t tileY, float height, int32_t direction);

} // namespace QNL
