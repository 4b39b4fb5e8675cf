// Whether walkers may enter a cell of the path grid: forced by the cell type, else decided by
// the land's height and slope at the cell's corners.
#include "game/map/GameMap.h"

#include "game/render/Landscape.h"
#include "game/terrain/HeightMap.h"

#include <cmath>

namespace QNL {

namespace passability {

// Walkers climb triangles less steep than 35 degrees.
constexpr float slopeLimit = 0.61086524f;
constexpr uint8_t forcedPassable = 64;
constexpr uint8_t forcedBlocked = 128;

// The vertical part of a unit normal of a triangle rising by a along one axis and b along the
// other.
float upright(float a, float b) {
    return 1.0f / std::sqrt(1.0f + a * a + b * b);
}

} // namespace passability

bool GameMap::checkLandscapePassability(int x, int y) const {
    // Scripts may ask for any cell: those off the grid are not passable.
    if (!landscape_)
        return false;
    const HeightMap& heightMap = landscape_->getHeightMap();
    const int cells = static_cast<int>(heightMap.getSize()) - 1;
    if (x < 0 || y < 0 || x >= cells || y >= cells)
        return false;
    const float h00 = heightMap.getSample(x, y);
    const float h10 = heightMap.getSample(x + 1, y);
    const float h01 = heightMap.getSample(x, y + 1);
    const float h11 = heightMap.getSample(x + 1, y + 1);
    if (!(h00 > 0.0f && h10 > 0.0f && h01 > 0.0f && h11 > 0.0f))
        return false;
    // Split along the diagonal from (x, y) to (x + 1, y + 1); each half must be gentle enough.
    static const float limit = std::cos(passability::slopeLimit);
    return passability::upright(h10 - h00, h11 - h10) > limit && passability::upright(h01 - h00, h11 - h01) > limit;
}

void GameMap::refreshCellPassability(int x, int y) {
    const int last = landscape_ ? static_cast<int>(landscape_->getLandSize()) - 1 : static_cast<int>(landSize_) - 1;
    if (x < 0 || y < 0 || x >= last || y >= last)
        return;
    const uint8_t type = getCellType(x, y);
    const bool passable = type == passability::forcedPassable  ? true
                          : type == passability::forcedBlocked ? false
                                                               : checkLandscapePassability(x, y);
    setCellPassability(x, y, passable);
}

bool GameMap::getCellPassability(int x, int y) const {
    if (!pathfinder_ || x < 0 || y < 0 || x > pathfinder_->getWidth() - 1 || y > pathfinder_->getHeight() - 1)
        return false;
    return pathfinder_->isPassable(x, y);
}

} // namespace QNL
