// Shared pivots: the scripts' free-standing pivots, and the pivot search around a point over
// the buildings' pivots and the shared ones.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"

#include <cmath>

namespace QNL {

namespace {

// Buildings whose own position lies this much farther than the radius are not asked.
constexpr float buildingPivotReach = 20.0f;
constexpr float sharedPivotMatch = 0.1f;

float squaredDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

Pivot GameMap::addSharedPivot(const std::string& name, const D3DXVECTOR3& position, const D3DXVECTOR3& direction) {
    Pivot pivot(true);
    pivot.name = name;
    pivot.position = position;
    pivot.direction = direction;
    std::lock_guard<std::recursive_mutex> lock(sharedPivotsMutex_);
    sharedPivots_.push_back(pivot);
    return pivot;
}

bool GameMap::removeSharedPivot(const std::string& name, const D3DXVECTOR3& position) {
    std::lock_guard<std::recursive_mutex> lock(sharedPivotsMutex_);
    for (auto it = sharedPivots_.begin(); it != sharedPivots_.end(); ++it) {
        const D3DXVECTOR3& at = it->position;
        if (it->name == name &&
            std::fabs(at.x - position.x) + std::fabs(at.y - position.y) + std::fabs(at.z - position.z) <
                sharedPivotMatch) {
            sharedPivots_.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<Pivot> GameMap::getPivotsInRadius(const D3DXVECTOR3& point, float radius, const std::string& prefix) {
    std::vector<Pivot> found;
    const float reach = radius + buildingPivotReach;
    for (const std::shared_ptr<Building>& building : buildings_)
        if (squaredDistance(building->getPos3D(), point) <= reach * reach)
            building->getPivotsInRadius(prefix, point.x, point.y, point.z, radius, found);
    // Scripts on several threads hold the lock around this call (lockPivotsMutex).
    for (const Pivot& pivot : sharedPivots_)
        if (pivot.name.compare(0, prefix.size(), prefix) == 0 && squaredDistance(pivot.position, point) <= radius * radius)
            found.push_back(pivot);
    return found;
}

} // namespace QNL
