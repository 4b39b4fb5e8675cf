// The building's collision geometry and its decoration instances. (Stand-ins: the terrain is
// the walkable surface, the footprint cells the collision triangles.)
#include "game/buildings/Building.h"

#include "game/map/GameMap.h"
#include "game/terrain/GeneratorTri.h"

#include <cmath>

namespace QNL {

float Building::getCollisionHeight(float x, float z) const {
    return GameMap::getInstance()->getTerrainHeight(x, z);
}

void Building::getCollisionGeometry(std::vector<D3DXVECTOR3>& vertices, std::vector<uint32_t>& indices) const {
    if (!getConfig() || state == 2 || getType() == 18)
        return;
    for (int32_t y = area.y0; y <= area.y1; ++y)
        for (int32_t x = area.x0; x <= area.x1; ++x) {
            if (!area.containCell(x, y))
                continue;
            const uint32_t first = static_cast<uint32_t>(vertices.size());
            for (const auto& corner : {std::make_pair(0, 0), std::make_pair(1, 0), std::make_pair(1, 1), std::make_pair(0, 1)}) {
                const float cx = static_cast<float>(x + corner.first);
                const float cz = static_cast<float>(y + corner.second);
                vertices.emplace_back(cx, getCollisionHeight(cx, cz), cz);
            }
            for (const uint32_t i : {0u, 2u, 1u, 0u, 3u, 2u})
                indices.push_back(first + i);
        }
}

D3DXMATRIX Building::getWorldMatrix() const {
    const float c = std::cos(angle), s = std::sin(angle);
    return D3DXMATRIX(c, 0.0f, -s, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, s, 0.0f, c, 0.0f, x_, terrainHeight_, z_, 1.0f);
}

void Building::addGenerator(const std::string& name, const D3DXVECTOR3& a, const D3DXVECTOR3& b,
                            const D3DXVECTOR3& c, int count) {
    if (!instancesGenerator_) {
        instancesGenerator_.reset(new InstancesGenerator);
        instancesGenerator_->setTransform(getWorldMatrix());
    }
    std::unique_ptr<GeneratorTri> triangle(new GeneratorTri(a, b, c));
    triangle->count = count;
    instancesGenerator_->setPrefab(name);
    instancesGenerator_->append(std::move(triangle));
    instancesGenerator_->regenerate();
}

void Building::onTransform() {
    if (instancesGenerator_)
        instancesGenerator_->setTransform(getWorldMatrix());
}

} // namespace QNL
