// The building's collision geometry, its walkable height, its passability mark and its
// decoration instances. (Stand-in: the terrain is the walkable surface and the building has
// no collision lines yet.)
#include "game/buildings/Building.h"

#include "game/map/GameMap.h"
#include "game/terrain/GeneratorTri.h"

#include <Navigation/PathfindingA.h>

#include <cmath>

namespace QNL {

float Building::getCollisionHeight(float x, float z) const {
    return GameMap::getInstance()->getTerrainHeight(x, z);
}

void Building::getCollisionGeometry(std::vector<CollisionSegment>&, std::vector<D3DXVECTOR2>& points) const {
    if (!getConfig() || getState() == BUILDING_TERRAMORPHING || getType() == 18)
        return;
    GameMap* map = GameMap::getInstance();
    const PathfindingA* pathfinder = map->getPathfinder();
    for (int32_t y = area.y0; y <= area.y1; ++y)
        for (int32_t x = area.x0; x <= area.x1; ++x) {
            if (!area.containCell(x, y))
                continue;
            // Plain walkable ground needs no points.
            if (map->getCellHeight(x, y) > 0.0f && map->getCellHeight(x + 1, y) > 0.0f &&
                map->getCellHeight(x, y + 1) > 0.0f && map->getCellHeight(x + 1, y + 1) > 0.0f && pathfinder &&
                pathfinder->isPassable(x, y))
                continue;
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const float sx = static_cast<float>(x) + 0.25f + 0.5f * static_cast<float>(i);
                    const float sy = static_cast<float>(y) + 0.25f + 0.5f * static_cast<float>(j);
                    bool walkable = true;
                    for (const D3DXVECTOR2& probe : {D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(-0.2f, -0.2f),
                                                     D3DXVECTOR2(-0.2f, 0.2f), D3DXVECTOR2(0.2f, -0.2f),
                                                     D3DXVECTOR2(0.2f, 0.2f)})
                        if (!(getCollisionHeight(sx + probe.x, sy + probe.y) > 0.0f)) {
                            walkable = false;
                            break;
                        }
                    if (walkable)
                        points.emplace_back(sx, sy);
                }
        }
}

void Building::addGenerator(const std::string& name, const D3DXVECTOR3& a, const D3DXVECTOR3& b,
                            const D3DXVECTOR3& c, int count) {
    if (!instancesGenerator) {
        instancesGenerator = new InstancesGenerator;
        instancesGenerator->setTransform(getWorldMatrix());
    }
    std::unique_ptr<GeneratorTri> triangle(new GeneratorTri(a, b, c));
    triangle->count = count;
    instancesGenerator->setPrefab(name);
    instancesGenerator->append(std::move(triangle));
    instancesGenerator->regenerate();
}

void Building::checkPassability(const std::set<uint16_t>&) {}

} // namespace QNL
